/*
 * Prepares the library's connection and answers questions about the installation: date pattern,
 * server version, division names and unused session numbers. The constructor registers the
 * after-connect hook and describes four datasets without opening them; LocalQuerys opens those
 * still closed and then searches their rows. DiviPol instead asks the server for names and writes
 * them straight into the caller's dataset. The date pattern and the version share one path, from
 * textsRoot through textsFilePath to readText, walked again on each call. GenerarSesion is static
 * and works only on the database handed to it.
 */
#include "gnlibre/session.h"

#include "gnlibre/rounding.h"

#include "host/data/dataset.h"
#include "host/data/field.h"
#include "host/data/query.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/format_settings.h"
#include "host/runtime/text.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

namespace varnel {

namespace {

// Given as the name of a division that has no row, so callers of LocalQuerys receive it as
// ordinary text, not as an error.
const char* const kNoExiste = "NO EXISTE";

// The tables whose rows are keyed by a login id, of every company.
const char* const kSessionTables[] = {"GN_DLOGE", "GN_LOGPR", "GN_DLOGF"};

QString textsRoot() {
    // A value of nothing but spaces counts as unset, though the chosen one is returned untrimmed.
    // The first source that is set wins even when its directory does not exist: textsFilePath then
    // returns an empty path and tries no other root.
    const QString fromEnv = qEnvironmentVariable("VARNEL_TEXTS_ROOT");
    if (!fromEnv.trimmed().isEmpty())
        return fromEnv;
    const QString fromSettings = QSettings(QStringLiteral("Varnel"), QStringLiteral("varnel"))
                                     .value(QStringLiteral("texts/root"))
                                     .toString();
    if (!fromSettings.trimmed().isEmpty())
        return fromSettings;
    return QStringLiteral("/etc/varnel");
}

// The entry of dir named name, the exact spelling first, else any spelling of it.
QString childIgnoringCase(const QString& dir, const QString& name) {
    // Trying the exact name first avoids the listing and settles which entry wins when a directory
    // holds several spellings. Without an exact match, the first one listed is taken.
    const QString exact = QDir(dir).filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(dir).filePath(entry);
    return QString();
}

// The value of section/key, both compared without regard to letter case, or def.
QString readText(const QString& section, const QString& key, const QString& def) {
    const QString path = GnSession::textsFilePath();
    if (path.isEmpty())
        return def;
    QSettings ini(path, QSettings::IniFormat);
    // A matching section that lacks the key does not end the search, since another spelling of the
    // same section may hold it.
    for (const QString& group : ini.childGroups()) {
        if (group.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        ini.beginGroup(group);
        for (const QString& k : ini.childKeys()) {
            if (k.compare(key, Qt::CaseInsensitive) != 0)
                continue;
            const QVariant value = ini.value(k);
            // An unquoted value with commas reads as a list; the pattern is the whole line.
            if (value.metaType().id() == QMetaType::QStringList)
                return value.toStringList().join(QStringLiteral(", "));
            return value.toString();
        }
        // Groups nest in QSettings, so without this the next beginGroup would look inside the
        // current section.
        ini.endGroup();
    }
    return def;
}

// Serves departments and municipalities alike, as both keep their name in nom_mpio. Countries use
// nom_pais, so LocalQuerys looks them up itself.
QString nameOrNoExiste(SClientDataSet& qry, const QString& keys, const Variant& values) {
    if (qry.locate(keys, values))
        return qry.fieldByName(QStringLiteral("nom_mpio")).asString();
    return QString::fromLatin1(kNoExiste);
}

// Packs the codes into one array value for a locate on several fields; their order must be that of
// the semicolon-separated key names.
Variant codes(std::initializer_list<Variant> values) {
    return Variant(std::vector<Variant>(values));
}

} // namespace

GnSession::GnSession() {
    // The hook captures this object and is set at construction, so a connection opened later runs
    // it from its first session on.
    DBGnLibre.setAfterConnect([this](SDatabase& db) { DBGnLibreAfterConnect(db); });

    QryPais.setObjectName(QStringLiteral("QryPais"));
    QryPais.setCommandText(QStringLiteral("select * from gn_paise"));
    QryPais.addField(QStringLiteral("cod_pais"), FieldType::SmallInt)
        .setDisplayLabel(QStringLiteral("Pais"));
    QryPais.addField(QStringLiteral("nom_pais"), FieldType::String, 40)
        .setDisplayLabel(QStringLiteral("Nombre Pais"));
    QryPais.addField(QStringLiteral("abr_pais"), FieldType::String, 8);
    QryPais.addField(QStringLiteral("ind_pais"), FieldType::Integer);
    QryPais.addField(QStringLiteral("cod_mone"), FieldType::SmallInt);
    QryPais.addField(QStringLiteral("act_usua"), FieldType::String, 8);
    QryPais.addField(QStringLiteral("act_hora"), FieldType::DateTime);
    QryPais.addField(QStringLiteral("act_esta"), FieldType::String, 1);
    QryPais.setFilter(QStringLiteral("cod_pais > 0"));

    QryDpto.setObjectName(QStringLiteral("QryDpto"));
    // One table, gn_divip, holds three levels told apart by zero codes: cod_mpio 0 is a
    // department, cod_mpio above 0 with cod_loca 0 a municipality, and cod_loca above 0 a
    // locality. The three selects must keep to this split, or a name could come from the wrong
    // level.
    QryDpto.setCommandText(
        QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"));
    QryDpto.addField(QStringLiteral("cod_dpto"), FieldType::SmallInt);
    QryDpto.addField(QStringLiteral("nom_mpio"), FieldType::String, 30)
        .setDisplayLabel(QStringLiteral("Nombre Departamento"));
    QryDpto.addField(QStringLiteral("cod_pais"), FieldType::SmallInt);
    QryDpto.setFilter(QStringLiteral("cod_dpto > 0"));

    QryMpio.setObjectName(QStringLiteral("QryMpio"));
    QryMpio.setCommandText(QStringLiteral("select   cod_pais,cod_dpto,cod_mpio,nom_mpio from "
                                          "gn_divip where   cod_mpio  >  0 and cod_loca = 0"));
    QryMpio.addField(QStringLiteral("cod_pais"), FieldType::SmallInt);
    QryMpio.addField(QStringLiteral("cod_dpto"), FieldType::SmallInt);
    QryMpio.addField(QStringLiteral("cod_mpio"), FieldType::SmallInt);
    QryMpio.addField(QStringLiteral("nom_mpio"), FieldType::String, 30);
    QryMpio.setFilter(QStringLiteral("cod_mpio > 0"));

    QryLoca.setObjectName(QStringLiteral("QryLoca"));
    // Unlike the other three datasets this one declares no fields, so the codes and nom_mpio that
    // LocalQuerys uses depend on this select list.
    QryLoca.setCommandText(QStringLiteral("select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio "
                                          "from gn_divip where cod_loca > 0"));
    QryLoca.setFilter(QStringLiteral("cod_loca > 0"));

    for (SClientDataSet* q : {&QryPais, &QryDpto, &QryMpio, &QryLoca})
        q->setFiltered(true);
}

GnSession::~GnSession() = default;

void GnSession::DBGnLibreAfterConnect(SDatabase& Sender) {
    const SqlDialect& dialect = Sender.dialect();
    // Only a name that is the dialect's own once upper-cased gets its statements: an unknown
    // name, which the dialect treats as MSSQL, gets none.
    if (upperCase(Sender.driverName()) != dialect.name())
        return;
    // Sent one at a time in the dialect's order; when one is refused, the exception leaves the
    // loop and the rest are not sent.
    for (const QString& statement : dialect.dayMonthYearSessionStatements())
        Sender.execute(statement);
}

QString GnSession::textsFilePath() {
    QString path = textsRoot();
    if (!QFileInfo(path).isDir())
        return QString();
    // path moves down one level per step, so Textos.ini is looked for inside whichever spelling of
    // Version was found.
    for (const char* part : {"Version", "Textos.ini"}) {
        path = childIgnoringCase(path, QString::fromLatin1(part));
        if (path.isEmpty())
            return QString();
    }
    // childIgnoringCase accepts directories too, so a directory that bears the file's name is
    // turned away here.
    return QFileInfo(path).isFile() ? path : QString();
}

QString GnSession::FechaServidor(TDateTime pDTFecha) {
    // With an empty default, a missing file, a missing key and an empty value all end in the same
    // exception; no fallback pattern is used.
    const QString pattern =
        readText(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), QString());
    if (pattern.isEmpty())
        throw Exception(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return formatDateTime(pattern, pDTFecha);
}

int16_t GnSession::VersionMSSQL() {
    const QString text =
        readText(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65"));
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // The default above covers an absent file or key, this 65 a text that is no number. The cast
    // keeps the low 16 bits, so 70000 gives 4464.
    return static_cast<int16_t>(ok ? value : 65);
}

void GnSession::LocalQuerys(RemoteConnection& DComConnection, const Variant& Pais,
                            const Variant& Dpto, const Variant& Mpio, const Variant& Loca,
                            QString& NomPais, QString& NomDpto, QString& NomMpio,
                            QString& NomLoca) {
    // DComConnection is used only for lists still closed; a later call with another connection
    // searches the rows already loaded. Opening comes before any name is written, so an error here
    // leaves the four output texts untouched.
    for (SClientDataSet* q : {&QryPais, &QryDpto, &QryMpio, &QryLoca}) {
        if (q->active())
            continue;
        q->setRemoteServer(&DComConnection);
        q->setProviderName(QStringLiteral("DtsPTemporal"));
        q->open();
    }
    NomPais = QryPais.locate(QStringLiteral("cod_pais"), Pais)
                  ? QryPais.fieldByName(QStringLiteral("nom_pais")).asString()
                  : QString::fromLatin1(kNoExiste);
    // The parent codes are part of the key, so a department is matched only within its country,
    // and a municipality only within its country and department.
    NomDpto = nameOrNoExiste(QryDpto, QStringLiteral("cod_pais;cod_dpto"), codes({Pais, Dpto}));
    NomMpio = nameOrNoExiste(QryMpio, QStringLiteral("cod_pais;cod_dpto;cod_mpio"),
                             codes({Pais, Dpto, Mpio}));
    // Cleared first so that the null and 0 cases below can leave the name empty, whatever text the
    // caller passed in.
    NomLoca.clear();
    if (Loca.isNull())
        return;
    if (QryLoca.locate(QStringLiteral("cod_pais;cod_dpto;cod_mpio;cod_loca"),
                       codes({Pais, Dpto, Mpio, Loca})))
        NomLoca = QryLoca.fieldByName(QStringLiteral("nom_mpio")).asString();
    else if (!(GnRounding::EsNumero(Loca) && Loca.toDouble() == 0))
        NomLoca = QString::fromLatin1(kNoExiste);
}

void GnSession::DiviPol(RemoteConnection& DComConnection, Dataset& pDataSet,
                        const std::vector<Variant>& pCodigos, const QStringList& pCampos) {
    std::vector<Variant> sent;
    sent.reserve(pCodigos.size());
    // Codes keep their positions, a null being replaced rather than dropped, so the list sent is
    // as long as pCodigos.
    for (const Variant& code : pCodigos)
        sent.push_back(code.isNull() ? Variant(int32_t{0}) : code);
    Variant codesArg(std::move(sent));
    Variant names(std::vector<Variant>{});
    QString errorText;
    if (DComConnection.DiviPol(codesArg, names, errorText) != 0)
        throw Exception(errorText);
    // An answer that is no array counts as no names at all, so the first requested field throws.
    const int answered = names.isArray() ? names.size() : 0;
    for (int i = 0; i < pCampos.size(); ++i) {
        // Name i goes to field i. The field is looked up before the count is checked, so a field
        // the dataset lacks is reported first. With two names for three fields, two are written
        // and the third throws; names beyond pCampos are ignored.
        Field& field = pDataSet.fieldByName(pCampos[i]);
        if (i >= answered)
            throw Exception(
                QStringLiteral("DiviPol no devolvió nombre para el campo %1").arg(pCampos[i]));
        field.setAsString(names.array()[static_cast<size_t>(i)].toString());
    }
}

int32_t GnSession::GenerarSesion(SDatabase& pDataBase, const std::function<int32_t()>& pDraw) {
    SQuery q;
    q.setDatabase(&pDataBase);
    // Bounds the search: after 100 numbers that were all in use the method throws instead of
    // looping on.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The upper limit of bounded is exclusive, so the largest number drawn is INT32_MAX - 1.
        // An empty pDraw selects the system generator.
        const int32_t number =
            pDraw ? pDraw() : int32_t(QRandomGenerator::system()->bounded(1, INT32_MAX));
        bool used = false;
        for (const char* table : kSessionTables) {
            // One query object serves each table in turn, so it is closed before its text changes,
            // and the parameter is set again for the new statement. The table name is joined into
            // the text because SQL parameters can stand only for values.
            q.close();
            q.setSqlText(QStringLiteral(" SELECT COUNT(*) AS CONTEO FROM ") + QLatin1String(table) +
                         QStringLiteral(" WHERE RMT_LOGP = :PIN_RMT_LOGP "));
            q.paramByName(QStringLiteral("PIN_RMT_LOGP")).setAsInteger(number);
            q.open();
            // A single row in one table is enough to reject the number, and the remaining tables
            // are then skipped.
            used = q.fieldByName(QStringLiteral("CONTEO")).asInteger() > 0;
            q.close();
            if (used)
                break;
        }
        if (!used)
            return number;
    }
    throw Exception(QStringLiteral("GenerarSesion: no se halló un número de sesión libre"));
}

} // namespace varnel
