/*
 * Holds the tables that describe how the process reads and writes its data, and derives the
 * provider list from them. buildDatasets lists the datasets with their SQL, parameters and
 * columns; buildProviders walks that list, makes one provider for each Client dataset and then
 * completes the two that serve NM_NOVED. Both lists are built on first use and shared afterwards,
 * and asking for the providers builds the datasets first. The novelty lookup, its parameters and
 * its columns are written once and used by both novelty datasets, so a change there reaches the
 * plain lookup and the hours increase alike.
 */
#include "module_datasets.h"

namespace varnel::DNmDphdn {

namespace {

// One-letter names keep the tables below readable, one column to a row.
constexpr FieldType S = FieldType::SmallInt;
constexpr FieldType I = FieldType::Integer;
constexpr FieldType F = FieldType::Float;
// Text parameters use this type even where the column is FixedChar: pnrocont is declared String,
// although nro_cont is a fixed column of 12.
constexpr FieldType T = FieldType::String;
// Columns of this type also carry kFixed in these tables; a new one needs both, since type and
// flag are declared separately.
constexpr FieldType C = FieldType::FixedChar;
constexpr FieldType D = FieldType::DateTime;

// The 28 columns of NM_NOVED in table order. The increase dataset declares sec_conc in 32 bits
// and the long texts as variable-width.
QList<FieldDecl> noveltyFields(bool forIncrease) {
    // Type and flag change together. For the increase, obs_erva is a String of 255 without flags;
    // otherwise it is a FixedChar of 255 with kFixed.
    const FieldType longText = forIncrease ? T : C;
    const unsigned longFlags = forIncrease ? 0u : unsigned(kFixed);
    // QryInsNmNoved inserts without a column list, so its 28 values must follow this same order.
    // Its twelfth value, :NUM_CUOT, lands in num_cuot, and the two zeros after it fill val_tota
    // and sal_nove, which may not be null. A column added to the table or moved within it means
    // changing that statement as well.
    return {
        {"cod_empr", S, 0, nullptr, kRequired},
        {"rmt_nove", I, 0, nullptr, kRequired},
        {"cod_empl", F, 0, nullptr, kRequired},
        {"nro_cont", C, 12, nullptr, kFixed | kRequired},
        {"cod_conc", S, 0, nullptr, kRequired},
        {"sec_conc", forIncrease ? I : S, 0, nullptr, kRequired},
        {"fec_pago", D, 0, nullptr, kRequired},
        {"fec_real", D},
        {"tip_nove", C, 1, nullptr, kFixed | kRequired},
        {"can_nove", F},
        {"val_cuot", F},
        {"num_cuot", S},
        {"val_tota", F, 0, nullptr, kRequired},
        {"sal_nove", F, 0, nullptr, kRequired},
        {"for_vaca", longText, 255, nullptr, longFlags},
        {"for_pri1", longText, 255, nullptr, longFlags},
        {"for_pri2", longText, 255, nullptr, longFlags},
        {"for_cesa", longText, 255, nullptr, longFlags},
        {"cod_ccos", S},
        {"cod_terc", F},
        {"abr_apli", C, 2, nullptr, kFixed},
        {"sec_apli", I},
        {"obs_erva", longText, 255, nullptr, longFlags},
        {"est_nove", C, 1, nullptr, kFixed},
        {"act_usua", C, 8, nullptr, kFixed | kRequired},
        {"act_hora", D, 0, nullptr, kRequired},
        {"act_esta", C, 1, nullptr, kFixed | kRequired},
        {"CAS_CONT", I},
    };
}

// The seven values that find one novelty: company, employee, contract, concept, payment date,
// cost centre and the full observation.
const QList<ParamDecl> kNoveltyKey = {
    {"pcodempr", S}, {"pcodempl", F}, {"pnrocont", T}, {"pcodconc", S},
    {"pfecproc", D}, {"pcodccos", S}, {"PCODASIG", T},
};

// The lowest sequence number first: where rows share the key, the one that the subsidy edits
// or the hours increase is the same on every database.
const char* const kNoveltyByKey =
    "select * from nm_noved where cod_empr = :pcodempr and cod_empl = :pcodempl and nro_cont = "
    ":pnrocont and cod_conc = :pcodconc and fec_pago = :pfecproc and cod_ccos = :pcodccos and "
    "obs_erva = :pcodasig order by sec_conc";

// Some queries answer with a row even when nothing matches, because they are aggregates without
// GROUP BY. QryNmSemhn then gives SEM_PERI 0 with null dates, and QrySecConcNoved gives a null
// `secuen`, so the reader must test for null and not for an empty result. The maximum is taken
// over employee, contract and concept without the payment date, so numbering runs on across
// payments. QryNmContr is an inner join: a contract whose COD_GPRO has no NM_GPROT row in the same
// company returns nothing.
QList<DatasetDecl> buildDatasets() {
    // QryNmDdhod selects by overlap, not containment: with PFECPROC 30 June and PFECIMES 1 June, a
    // line from 15 May to 10 June is read and one that ended on 31 May is not. QryNmPerio includes
    // both end dates and uses PDT_FEC_PROC twice under a single declaration. QryGnCalen returns
    // only rows with IND_LABO 'S', so a date missing from its result is either not a working day
    // or not in the calendar. Entries that leave out the last member keep auditFields true;
    // CdsSubTran and QryActNmNoved turn it off.
    return {
        // The teacher list of the current company only: without the company a teacher of
        // another company would be processed under this company's code.
        {"QryNmDhodo",
         DatasetKind::Client,
         "DtsPNmDhodo",
         "SELECT COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG, COD_CCOS, COD_TNOM, FEC_REIN, PER_ACAD, "
         "FEC_VENC, COD_CADO, HOR_SEMA, SUE_BASI, IND_ACTI FROM NM_DHODO WHERE COD_EMPR = "
         ":PSM_COD_EMPR",
         {{"PSM_COD_EMPR", S}},
         {
             {"COD_EMPR", S, 0, "Código Empresa"},
             {"COD_EMPL", F, 0, "Identificación"},
             {"NRO_CONT", C, 12, "Nro. Contrato", kFixed},
             {"COD_CARG", C, 6, "Cargo", kFixed},
             {"COD_CCOS", S, 0, "Centro de Costo"},
             {"COD_TNOM", S, 0, "Clase de Nómina"},
             {"FEC_REIN", D, 0, "Fecha Reingreso"},
             {"PER_ACAD", C, 1, "Período Académico", kFixed},
             {"FEC_VENC", D, 0, "Fecha Vencimiento"},
             {"COD_CADO", S, 0, "Categoría"},
             {"HOR_SEMA", S, 0, "Horas Semanales"},
             {"SUE_BASI", F, 0, "Sueldo Básico", kCurrency},
             {"IND_ACTI", C, 1, "Ind. Actividad", kFixed},
             {"DtfNmbEmpresa", T, 10, "Nombre Empresa", kCalculated},
             {"DtfNmbEmpleado", T, 25, "Nombres", kCalculated},
             {"DtfApeEmpleado", T, 25, "Apellidos", kCalculated},
         }},
        {"QryBiEmple",
         DatasetKind::Client,
         "DtsPBiEmple",
         "select nom_empl, ape_empl from bi_emple where cod_empr = :pcodempr and cod_empl = "
         ":pcodempl",
         {{"pcodempr", S}, {"pcodempl", F}},
         {{"nom_empl", C, 25, nullptr, kFixed}, {"ape_empl", C, 25, nullptr, kFixed}}},
        // The line's own key comes last in the order: lines of the same dates would otherwise
        // come in whatever order the database keeps them, and with them the sequence numbers,
        // the percentage kept in a novelty and the lines written before a failing one.
        {"QryNmDdhod",
         DatasetKind::Client,
         "DtsPNmDdhod",
         "SELECT COD_EMPL, NRO_CONT, COD_COGN, INT_DIUR, INT_NOCT, COD_CCOS, COD_ASIG, COD_GRUP, "
         "FEC_INIC, FEC_FINA, DIA_SEMA,POR_CENT FROM NM_DDHOD WHERE COD_EMPR = :PCODEMPR AND "
         "COD_EMPL = :PCODEMPL AND NRO_CONT = :PNROCONT AND FEC_INIC <=:PFECPROC AND FEC_FINA >= "
         ":PFECIMES AND COD_FRAN = 'A' ORDER BY FEC_INIC, FEC_FINA, RMT_HORA",
         {{"PCODEMPR", S}, {"PCODEMPL", F}, {"PNROCONT", T}, {"PFECPROC", D}, {"PFECIMES", D}},
         {
             {"COD_EMPL", F},
             {"NRO_CONT", C, 12, nullptr, kFixed},
             {"COD_COGN", S},
             {"INT_DIUR", S},
             {"INT_NOCT", S},
             {"COD_CCOS", S},
             {"COD_ASIG", T, 10},
             {"COD_GRUP", T, 5},
             {"FEC_INIC", D},
             {"FEC_FINA", D},
             {"DIA_SEMA", C, 1, nullptr, kFixed},
             {"POR_CENT", F},
         }},
        {"QryInsNmNoved",
         DatasetKind::Holder,
         nullptr,
         "INSERT INTO nm_noved VALUES (:cod_empr, 0, :cod_empl, :nro_cont, :cod_conc, :sec_conc, "
         ":fec_pago, :fec_real, 'V', :can_nove, :val_cuot, :NUM_CUOT, 0, 0, NULL, NULL, NULL, "
         "NULL, :cod_ccos, NULL, NULL, 0, :obs_erva, 'D', :act_usua, :act_hora, 'A', NULL)",
         {{"cod_empr", S},
          {"cod_empl", F},
          {"nro_cont", T},
          {"cod_conc", S},
          {"sec_conc", S},
          {"fec_pago", D},
          {"fec_real", D},
          {"can_nove", F},
          {"val_cuot", F},
          {"NUM_CUOT", FieldType::Unknown},
          {"cod_ccos", S},
          {"OBS_ERVA", T},
          {"act_usua", T},
          {"act_hora", D}},
         {}},
        {"QryNmNoved", DatasetKind::Client, "DtsPNmNoved", kNoveltyByKey, kNoveltyKey,
         noveltyFields(false)},
        {"QrySecConcNoved",
         DatasetKind::Client,
         "DtsPSecConcNoved",
         "select MAX (SEC_CONC) AS secuen from nm_noved where cod_empr = :pcodempr and cod_empl = "
         ":pcodempl and nro_cont = :pnrocont and cod_conc = :pcodconc",
         {{"pcodempr", S}, {"pcodempl", F}, {"pnrocont", T}, {"pcodconc", S}},
         {}},
        {"QryNmDcado",
         DatasetKind::Client,
         "DtsPNmDcado",
         "SELECT VAL_CADO FROM NM_DCADO WHERE COD_EMPR = :PCODEMPR AND COD_CADO = :PCODCADO",
         {{"PCODEMPR", S}, {"PCODCADO", S}},
         {{"VAL_CADO", F}}},
        {"QryNmSemhn",
         DatasetKind::Client,
         "DtsPNmSemhn",
         "SELECT COUNT (COD_EMPR) AS SEM_PERI, MIN (FEC_INIC) AS FEC_INIC, MAX (FEC_FINA) AS "
         "FEC_FINA FROM NM_SEMHN WHERE (COD_EMPR = :PSM_COD_EMPR) AND (ANO_PERI = :PSM_ANO_PERI) "
         "AND (MES_PERI = :PSM_MES_PERI)",
         {{"PSM_COD_EMPR", S}, {"PSM_ANO_PERI", S}, {"PSM_MES_PERI", S}},
         {{"SEM_PERI", I}, {"FEC_INIC", D}, {"FEC_FINA", D}}},
        {"QryNmContr",
         DatasetKind::Client,
         "DtsPNmContr",
         "SELECT C.IND_ACTI, C.FEC_INGR, C.FEC_VENC, C.FEC_DEJA, C.COD_GPRO, G.CAL_NORM, "
         "G.INI_CALN, G.COD_PARE FROM NM_CONTR C, NM_GPROT G WHERE (C.COD_EMPR = G.COD_EMPR) AND "
         "(C.COD_GPRO = G.COD_GPRO) AND (C.COD_EMPR = :PSM_COD_EMPR) AND (C.COD_EMPL = "
         ":PFL_COD_EMPL) AND (C.NRO_CONT = :PST_NRO_CONT)",
         {{"PSM_COD_EMPR", S}, {"PFL_COD_EMPL", F}, {"PST_NRO_CONT", T}},
         {
             {"IND_ACTI", C, 1, nullptr, kFixed},
             {"FEC_INGR", D},
             {"FEC_VENC", D},
             {"FEC_DEJA", D},
             {"COD_GPRO", S},
             {"CAL_NORM", S},
             {"INI_CALN", C, 2, nullptr, kFixed},
             {"COD_PARE", S},
         }},
        {"QryGnCalen",
         DatasetKind::Client,
         "DtsPGnCalen",
         "SELECT FEC_CALE, TIP_DIAS, IND_LABO FROM GN_CALEN WHERE (COD_EMPR = :PSM_COD_EMPR) AND "
         "(COD_TIPC = :PSM_COD_TIPC) AND (INI_TIPC = :PST_INI_TIPC) AND (FEC_CALE <= "
         ":PDT_FEC_FINA) AND (FEC_CALE >= :PDT_FEC_INIC) AND (IND_LABO = 'S')",
         {{"PSM_COD_EMPR", S},
          {"PSM_COD_TIPC", S},
          {"PST_INI_TIPC", T},
          {"PDT_FEC_FINA", D},
          {"PDT_FEC_INIC", D}},
         {{"FEC_CALE", D},
          {"TIP_DIAS", C, 1, nullptr, kFixed},
          {"IND_LABO", C, 1, nullptr, kFixed}}},
        {"QryDelNmNoved", DatasetKind::Holder, nullptr, nullptr, {}, {}},
        {"QryNmPerio",
         DatasetKind::Client,
         "DtsPNmPerio",
         "SELECT FEC_DESD, FEC_HAST FROM NM_PERIO WHERE (COD_EMPR = :PSM_COD_EMPR) AND (COD_PARE "
         "= :PSM_COD_PARE) AND (FEC_DESD <= :PDT_FEC_PROC) AND (FEC_HAST >= :PDT_FEC_PROC)",
         {{"PSM_COD_EMPR", S}, {"PSM_COD_PARE", S}, {"PDT_FEC_PROC", D}},
         {{"FEC_DESD", D}, {"FEC_HAST", D}}},
        {"QryNmParco",
         DatasetKind::Client,
         "DtsPNmParco",
         "SELECT COD_TRAN FROM NM_PARCO WHERE (COD_EMPR = :PSM_COD_EMPR)",
         {{"PSM_COD_EMPR", S}},
         {{"COD_TRAN", S}}},
        {"CdsSubTran",
         DatasetKind::Local,
         nullptr,
         nullptr,
         {},
         {{"COD_EMPL", F}, {"NRO_CONT", T, 12}, {"FEC_HABI", D}},
         false},
        {"QryActNmNoved", DatasetKind::Client, "DtsPActNmNoved", nullptr, kNoveltyKey,
         noveltyFields(true), false},
    };
}

// Works in two passes: the first turns Client datasets into providers in declaration order, the
// second adds the update details of NM_NOVED. Providers that the second pass does not match keep
// the defaults of ProviderDef for table, key and command text.
QList<ProviderDef> buildProviders() {
    // Differs from kNoveltyKey, which finds a novelty by payment date, cost centre and observation
    // and may match several rows. Here sec_conc takes the place of those three.
    const QStringList noveltyKey = {QStringLiteral("cod_empr"), QStringLiteral("cod_empl"),
                                    QStringLiteral("nro_cont"), QStringLiteral("cod_conc"),
                                    QStringLiteral("sec_conc")};
    QList<ProviderDef> providers;
    for (const DatasetDecl& d : moduleDatasets()) {
        // Holders and the local dataset have a null provider, so there is no name to publish for
        // them.
        if (d.kind != DatasetKind::Client)
            continue;
        ProviderDef def;
        def.name = QString::fromLatin1(d.provider);
        // A null statement becomes an empty one. Among the Client datasets that happens only for
        // QryActNmNoved, whose provider gets its text in the second pass.
        def.statement = d.statement ? QString::fromUtf8(d.statement) : QString();
        providers.append(def);
    }
    for (ProviderDef& def : providers) {
        // The names must match those in buildDatasets apart from letter case. Renaming a provider
        // there without changing it here would silently leave it without table and key.
        const bool novelty =
            def.name.compare(QLatin1String("DtsPNmNoved"), Qt::CaseInsensitive) == 0;
        const bool increase =
            def.name.compare(QLatin1String("DtsPActNmNoved"), Qt::CaseInsensitive) == 0;
        if (!novelty && !increase)
            continue;
        def.mainTable = QStringLiteral("NM_NOVED");
        def.keyFields = noveltyKey;
        // DtsPNmNoved already carries this same query from its dataset, so both find the same rows
        // in the same order.
        if (increase) {
            // The rows the lookup finds: the first is the one increased.
            def.statement = QString::fromLatin1(kNoveltyByKey);
            // Goes with the null statement of QryActNmNoved: the query belongs to the provider,
            // and the dataset is not meant to send its own.
            def.allowCommandText = false;
        }
    }
    return providers;
}

} // namespace

// Built on the first call, and the reference stays valid until the program ends. The build copies
// kNoveltyKey, which is itself set up at program start, so static objects of other source files
// must not call this during their own set-up.
const QList<DatasetDecl>& moduleDatasets() {
    static const QList<DatasetDecl> datasets = buildDatasets();
    return datasets;
}

const QList<ProviderDef>& moduleProviders() {
    // buildProviders calls moduleDatasets, so that list is complete before this one. The
    // dependency must stay one-way: if buildDatasets asked for the providers, the two
    // initialisations would wait on each other.
    static const QList<ProviderDef> providers = buildProviders();
    return providers;
}

} // namespace varnel::DNmDphdn
