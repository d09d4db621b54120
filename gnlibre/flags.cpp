/*
 * Writes process flags to a text file and a database table, and finds or reserves numbered names
 * for output files. InicBanderas must come first: it opens the file, creates the query and
 * completes the log fields that GenerarBandera reads for each flag, until CerrarBanderas closes
 * the file and drops the query. The log fields are reached through pointers, so a flag row carries
 * their values at the moment it is written. The file name methods are static and keep no state;
 * the Generar forms only look at the disk, while the Reservar forms create the file they return.
 */
#include "gnlibre/flags.h"

#include "host/data/database.h"
#include "host/data/query.h"
#include "host/runtime/exception.h"
#include "host/runtime/file_lock.h"
#include "host/runtime/system_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <numeric>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {

namespace {

// One user fills both ACT_USUA and COD_USUA. ACT_HORA is the moment of the flag, while FEC_PROC is
// the process date given to InicBanderas.
const QString kInsertFlag = QStringLiteral(
    "INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
    "FEC_PROC, RMT_FLAG, TXT_FLAG ) VALUES(:PSTACT_USUA, :PDTACT_HORA, :PSTACT_ESTA, "
    ":PSMCOD_EMPR, :PINRMT_LOGP, :PSTCOD_USUA, :PSTCOD_PROG, :PDTFEC_PROC, :PINRMT_FLAG, "
    ":PSTTXT_FLAG ) ");

QString hostProgramName() {
    // Without an application object Qt cannot give the path, so the link /proc/self/exe is read
    // instead. A program file Cobros.EXE gives Cobros.
    const QString path = QCoreApplication::instance()
                             ? QCoreApplication::applicationFilePath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(path).fileName().remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
}

// Whether a process the user may see holds a descriptor on the file (device and inode).
// Processes of other users are skipped where /proc refuses them.
bool openedByAnyProcess(dev_t device, ino_t inode) {
    // When /proc cannot be read the answer is false, which leaves ArchivoenUso with its lock test
    // alone.
    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(proc);
        if (!entry)
            break;
        // Process folders are named by their number, which never starts with 0; entries such as
        // self or meminfo are passed over.
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const QByteArray fdDir = QByteArray("/proc/") + entry->d_name + "/fd";
        DIR* fds = opendir(fdDir.constData());
        if (!fds)
            continue;
        while (const dirent* fd = readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat st = {};
            const QByteArray link = fdDir + '/' + fd->d_name;
            // stat follows the descriptor's link to the open file itself, so a file opened under
            // another name or through a hard link still matches. A descriptor closed in the
            // meantime just fails the call and is skipped.
            if (stat(link.constData(), &st) == 0 && st.st_dev == device && st.st_ino == inode) {
                found = true;
                break;
            }
        }
        closedir(fds);
    }
    closedir(proc);
    return found;
}

struct SplitName {
    QString folder; // with its final separator
    QString name;
    QString extension; // with its dot
};

// The dot is looked for after the last slash only, so one in a folder name does not count:
// /tmp/a.b/rep.txt splits into /tmp/a.b/, rep and .txt. Without a slash lastIndexOf gives -1, so
// the folder is empty and the whole path is the file.
SplitName splitFileName(const QString& path) {
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    SplitName s;
    s.folder = path.left(slash + 1);
    const QString file = path.mid(slash + 1);
    const int dot = int(file.lastIndexOf(QLatin1Char('.')));
    s.name = dot < 0 ? file : file.left(dot);
    s.extension = dot < 0 ? QString() : file.mid(dot);
    return s;
}

bool fileExists(const QString& path) {
    return QFileInfo::exists(path);
}

Exception flagsIoError(const QString& text) {
    return Exception(text, ErrorKind::Io);
}

// folder + name + "_" + n in "%.3d" + extension.
QString numberedName(const SplitName& s, int n) {
    // rep.txt with 7 gives rep_007.txt, and with 1234 gives rep_1234.txt. The four texts are put
    // in by a single arg call, so a percent sign in a folder or file name is not taken for a
    // placeholder.
    return QStringLiteral("%1%2_%3%4")
        .arg(s.folder, s.name, QString::asprintf("%.3d", n), s.extension);
}

// pStFileName + n in "00#" + "." + pStFileExt.
QString drawnName(const QString& prefix, int n, const QString& extension) {
    // Prefix ERR, number 7 and extension txt give ERR007.txt; the extension is passed without its
    // dot.
    return prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + QLatin1Char('.') +
           extension;
}

// The hundred numbers of the drawn names, in random order: each tried once, a bound that still
// finds the last free name.
std::array<int, 100> drawOrder() {
    std::array<int, 100> numbers{};
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), *QRandomGenerator::global());
    return numbers;
}

Exception noNumberLeft(const QString& fileName) {
    return flagsIoError(QStringLiteral("No hay un número libre para el archivo %1: los números 001 "
                                       "a %2 están ocupados")
                            .arg(fileName)
                            .arg(INT16_MAX));
}

Exception allDrawnNamesTaken(const QString& prefix, const QString& extension, const char* how) {
    const QString ext = QLatin1Char('.') + extension;
    return flagsIoError(QStringLiteral("Los 100 nombres de archivo ") + prefix +
                        QStringLiteral("000") + ext + QStringLiteral(" a ") + prefix +
                        QStringLiteral("099") + ext + QLatin1String(how));
}

// Creates the file, empty, only when there is none by that name: true when this call made it,
// false when it was there. Throws Exception(Io) naming it for any other failure.
bool createExclusively(const QString& path) {
    // O_CREAT with O_EXCL makes the existence test and the creation one step, so of two callers
    // racing for a name only one gets true. The descriptor is closed at once, since the file's
    // presence is the reservation.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // A taken name is an ordinary answer that lets the caller try the next one. Other errors, such
    // as a missing folder, would fail for each number alike, so they end the search.
    if (errno == EEXIST)
        return false;
    throw flagsIoError(
        QStringLiteral("No se pudo crear el archivo %1: %2").arg(path, systemErrorText(errno)));
}

} // namespace

// The pointers are listed in the order GnFlagLogFields declares its members. They start on the
// object's own set, so m_log can be dereferenced without a test from here on.
GnFlags::GnFlags()
    : m_log{&m_ownLog.company, &m_ownLog.user, &m_ownLog.program, &m_ownLog.processDate,
            &m_ownLog.session} {}

GnFlags::~GnFlags() = default;

void GnFlags::setFlagLogFields(const GnFlagLogFields& fields) {
    // All five are required because the other methods dereference them unchecked. A refused set
    // leaves the former one in place, and the accepted variables must outlive their use here.
    if (!fields.gSmCodigoEmpresa || !fields.gStCodUsua || !fields.gStCodProg ||
        !fields.gDtFecProc || !fields.gInRmtLogP)
        throw Exception(QStringLiteral("Faltan campos del log para las banderas"),
                        ErrorKind::InvalidOperation);
    m_log = fields;
}

void GnFlags::setAttachDirectQueries(std::function<void(SDatabase&)> attach) {
    m_attachDirectQueries = std::move(attach);
}

void GnFlags::InicBanderas(const QString& pStArchivoBanderas, SDatabase& pDataBase,
                           const QString& pStCodUsua, TDateTime pDtFecProc) {
    // Tested before anything else, so a refused call leaves the flags file and the log fields as
    // they were.
    if (!libraryConnection())
        throw Exception(QStringLiteral("InicBanderas: no hay conexión de la librería"),
                        ErrorKind::InvalidOperation);

    // A missing folder only shows up when the first flag cannot be written.
    QDir().mkpath(QFileInfo(pStArchivoBanderas).absolutePath());
    // QFile cannot be given a new name while it is open, so a second InicBanderas first closes the
    // file of the previous one.
    if (gTxArcBand.isOpen())
        gTxArcBand.close();
    gTxArcBand.setFileName(pStArchivoBanderas);
    // Appending: a rerun of the process keeps the flags of the runs before it.
    gBoBanderasAbierto = gTxArcBand.open(QIODevice::WriteOnly | QIODevice::Append);
    // Kept apart because later calls on the file can change its error text; GenerarBandera reports
    // this one.
    m_openError = gBoBanderasAbierto ? QString() : gTxArcBand.errorString();

    if (m_attachDirectQueries)
        m_attachDirectQueries(pDataBase);
    gQrTemporalB = std::make_unique<SQuery>();
    gQrTemporalB->setDatabase(libraryConnection());

    // These writes go through the pointers into the module's own log state when it has been set. A
    // code that is already filled in is kept, but the process date is replaced at each call.
    if (m_log.gStCodProg->isEmpty())
        *m_log.gStCodProg = hostProgramName();
    if (m_log.gStCodUsua->isEmpty())
        *m_log.gStCodUsua = pStCodUsua;
    *m_log.gDtFecProc = pDtFecProc;
    // The three items GenerarRMT expects, in its order. The company is copied here, so the
    // numbering uses the one in force at this call.
    gDataIB = {Variant(*m_log.gSmCodigoEmpresa), Variant(QStringLiteral("GN_DLOGF")),
               Variant(QStringLiteral("RMT_FLAG"))};
}

void GnFlags::GenerarBandera(const QString& pStMenBand) {
    if (!gBoBanderasAbierto)
        throw flagsIoError(m_openError.isEmpty()
                               ? QStringLiteral("El archivo de banderas no está abierto")
                               : QStringLiteral("El archivo de banderas %1 no está abierto: %2")
                                     .arg(gTxArcBand.fileName(), m_openError));
    {
        // The lock lives to the end of this block and covers the write and the flush, but not the
        // database work that follows.
        const FileWriteLock lock(gTxArcBand.handle(), gTxArcBand.fileName());
        const QByteArray line = pStMenBand.toUtf8() + '\n';
        // Sizes are compared in UTF-8 bytes, not characters. The flush must happen under the lock:
        // otherwise the line could stay in QFile's buffer and reach the file after the lock is
        // gone.
        if (gTxArcBand.write(line) != line.size() || !gTxArcBand.flush())
            throw flagsIoError(
                QStringLiteral("No se pudo escribir en el archivo de banderas %1: %2")
                    .arg(gTxArcBand.fileName(), gTxArcBand.errorString()));
    }

    if (!gQrTemporalB)
        throw Exception(QStringLiteral("GenerarBandera: no se ha llamado InicBanderas"),
                        ErrorKind::InvalidOperation);
    SQuery& q = *gQrTemporalB;
    q.close();
    q.setSqlText(kInsertFlag);
    q.paramByName(QStringLiteral("PSTACT_USUA")).setAsString(*m_log.gStCodUsua);
    q.paramByName(QStringLiteral("PDTACT_HORA")).setAsDateTime(now());
    q.paramByName(QStringLiteral("PSTACT_ESTA")).setAsString(QStringLiteral("A"));
    q.paramByName(QStringLiteral("PSMCOD_EMPR")).setAsSmallInt(*m_log.gSmCodigoEmpresa);
    q.paramByName(QStringLiteral("PINRMT_LOGP")).setAsInteger(*m_log.gInRmtLogP);
    q.paramByName(QStringLiteral("PSTCOD_USUA")).setAsString(*m_log.gStCodUsua);
    q.paramByName(QStringLiteral("PSTCOD_PROG")).setAsString(*m_log.gStCodProg);
    q.paramByName(QStringLiteral("PDTFEC_PROC")).setAsDateTime(*m_log.gDtFecProc);
    // GenerarRMT runs and commits its own transaction through a separate query object before the
    // insert below is sent. If that insert fails, the number is already spent and the sequence
    // keeps a gap.
    q.paramByName(QStringLiteral("PINRMT_FLAG")).setAsInteger(GenerarRMT(gDataIB));
    q.paramByName(QStringLiteral("PSTTXT_FLAG")).setAsString(pStMenBand);
    q.execSQL();
}

void GnFlags::CerrarBanderas(TDateTime, TDateTime) {
    if (gBoBanderasAbierto) {
        // Cleared first, so GenerarBandera refuses further flags even when the flush fails. A
        // second call finds it false and only resets the query.
        gBoBanderasAbierto = false;
        const bool flushed = gTxArcBand.flush();
        // Read before close, which may change the error the message has to show.
        const QString error = gTxArcBand.errorString();
        gTxArcBand.close();
        if (!flushed) {
            gQrTemporalB.reset();
            throw flagsIoError(QStringLiteral("No se pudo cerrar el archivo de banderas %1: %2")
                                   .arg(gTxArcBand.fileName(), error));
        }
    }
    gQrTemporalB.reset();
}

QString GnFlags::GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist) {
    const SplitName s = splitFileName(pStFileName);
    int n = 1;
    QString path = numberedName(s, n);
    if (!fileExists(path))
        return path;
    for (;;) {
        // With pBoUseExist an existing file is returned if nobody holds it. Otherwise the search
        // moves on: with 001 and 002 in use and no 003, it returns 003.
        if (pBoUseExist && !ArchivoenUso(path))
            return path;
        // The number is 16 bits wide; past it the names would start again from the lowest.
        if (n == INT16_MAX)
            throw noNumberLeft(pStFileName);
        path = numberedName(s, ++n);
        if (!fileExists(path))
            return path;
    }
}

void GnFlags::GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                      QString& pStArchivoError) {
    // The name is only tested, not taken, so another caller can get the same one. After a throw
    // pStArchivoError still holds the last name tried.
    for (const int n : drawOrder()) {
        pStArchivoError = drawnName(pStFileName, n, pStFileExt);
        if (!fileExists(pStArchivoError) || !ArchivoenUso(pStArchivoError))
            return;
    }
    throw allDrawnNamesTaken(pStFileName, pStFileExt, " están en uso");
}

QString GnFlags::ReservarSecuenciaArchivo(const QString& pStFileName) {
    const SplitName s = splitFileName(pStFileName);
    // Each call starts again at 1, so a number whose file was removed is handed out again: with
    // 001 and 003 present the result is 002.
    for (int n = 1;; ++n) {
        const QString path = numberedName(s, n);
        if (createExclusively(path))
            return path;
        if (n == INT16_MAX)
            throw noNumberLeft(pStFileName);
    }
}

void GnFlags::ReservarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                       QString& pStArchivoError) {
    for (const int n : drawOrder()) {
        pStArchivoError = drawnName(pStFileName, n, pStFileExt);
        // An existing file is passed over even when nobody uses it, unlike in the drawing form of
        // GenerarSecuenciaArchivo.
        if (createExclusively(pStArchivoError))
            return;
    }
    throw allDrawnNamesTaken(pStFileName, pStFileExt, " ya existen");
}

bool GnFlags::ArchivoenUso(const QString& pStFileName) {
    if (!fileExists(pStFileName))
        return false;
    const QByteArray path = QFile::encodeName(pStFileName);
    // O_NONBLOCK keeps the open from waiting on a special file, and O_NOCTTY keeps a terminal from
    // becoming the controlling one. A file that cannot be opened counts as in use.
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return true;
    struct stat st = {};
    const bool statted = fstat(fd, &st) == 0;
    const bool locked = FileWriteLock::heldElsewhere(fd);
    ::close(fd);
    if (!statted || locked)
        return true;
    // The probe's own descriptor is closed by now; still open, it would be found under /proc and
    // every file would look in use.
    return openedByAnyProcess(st.st_dev, st.st_ino);
}

} // namespace varnel
