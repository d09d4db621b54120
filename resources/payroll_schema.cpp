/*
 * Builds a list of table declarations as plain data; no SQL is written and no database is touched
 * here. Single-letter aliases of the field types keep a column to one short entry, and a helper
 * supplies the three audit columns that most entries join to their own. The list is built on the
 * first request and kept for the rest of the program, so callers share one unchanging copy by
 * reference. The installer sees these tables through the script a dialect writes from them, so a
 * change here reaches installing, looking up and dropping alike.
 */
#include "payroll_schema.h"

namespace varnel {

namespace {

constexpr FieldType S = FieldType::SmallInt;
constexpr FieldType I = FieldType::Integer;
// Carries amounts, but also COD_EMPL and cod_terc, which are codes. COD_EMPL is F in NM_DHODO,
// NM_DDHOD, NM_NOVED, NM_CONTR and BI_EMPLE; changing it in one of them alone would leave keys
// that have to match with different types.
constexpr FieldType F = FieldType::Float;
// The third value of the entry is the length: 1 for IND_ACTI, 12 for NRO_CONT, 255 for obs_erva.
// Databases commonly pad a fixed CHAR with blanks, so a NRO_CONT shorter than 12 may be read back
// with trailing blanks.
constexpr FieldType C = FieldType::FixedChar;
// The third value is the longest text allowed, such as 80 for NOM_PROG. The same column name can
// be V in one table and C in another: ACT_USUA is V 8 in audit() and C 8 in NM_NOVED.
constexpr FieldType V = FieldType::String;
constexpr FieldType D = FieldType::DateTime;
// Takes no length, which suits the free messages of TXT_ERRO and TXT_FLAG.
constexpr FieldType T = FieldType::Memo;
// BMP_REPO in GN_EMPRE is the one column that uses it.
constexpr FieldType B = FieldType::Blob;
// Names the fourth value of a column entry, so that a row does not end in a bare true. Giving it
// means giving the size as well, 0 for a type without one: {"COD_EMPR", S, 0, kRequired}. Key
// columns carry it, except RMT_HORA in NM_DDHOD, which an insert leaves out for the database to
// number.
constexpr bool kRequired = true;

// Who changed a row last, and when: the closing columns of most tables, spelled as the
// table's other columns are.
QList<SchemaColumn> audit(bool lowerCase = false) {
    // Spells a column name in the table's case: n("ACT_USUA") gives ACT_USUA by default and
    // act_usua when lowerCase is true. Capturing by reference works because n is not used after
    // audit returns.
    const auto n = [&](const char* name) {
        return lowerCase ? QString::fromLatin1(name).toLower() : QString::fromLatin1(name);
    };
    // None of the three is marked required. NM_NOVED and GN_DLOGE need them filled and so list
    // their own, as does GN_PAISE, where act_esta is V and not C.
    return {{n("ACT_USUA"), V, 8}, {n("ACT_HORA"), D}, {n("ACT_ESTA"), C, 1}};
}

// Values in an entry are taken by position: name, description, columns, key columns, then as far
// as needed a second unique set with its reason, named indexes, the column the database numbers
// and how an insert treats that number. An entry may stop early, but a later value needs the
// places before it filled, so NM_DDHOD passes two empty {} ahead of its index.
QList<SchemaTable> buildSchema() {
    // Order matters where an insert names no columns: a 29th column in NM_NOVED or a fourth in
    // GN_CORMT would no longer match the values sent. A braced list cannot be an operand of +, so
    // an entry that joins audit() spells out QList<SchemaColumn>, while one that lists its columns
    // in full can use plain braces.
    return {
        {"NM_DHODO",
         "Teacher assignments: one row per teacher's contract.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"COD_EMPL", F, 0, kRequired},
                             {"NRO_CONT", C, 12, kRequired},
                             {"COD_CARG", C, 6},
                             {"COD_CCOS", S},
                             {"COD_TNOM", S},
                             {"FEC_REIN", D},
                             {"PER_ACAD", C, 1},
                             {"FEC_VENC", D},
                             {"COD_CADO", S},
                             {"HOR_SEMA", S},
                             {"SUE_BASI", F},
                             {"IND_ACTI", C, 1}} +
             audit(),
         {"COD_EMPR", "COD_EMPL", "NRO_CONT"}},
        {"NM_DDHOD",
         "Timetable lines. Nothing in a line identifies it (two classes may share subject, group "
         "and\nday), so the database numbers them.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"COD_EMPL", F, 0, kRequired},
                             {"NRO_CONT", C, 12, kRequired},
                             {"COD_COGN", S},
                             {"INT_DIUR", S},
                             {"INT_NOCT", S},
                             {"COD_CCOS", S},
                             {"COD_ASIG", V, 10},
                             {"COD_GRUP", V, 5},
                             {"FEC_INIC", D},
                             {"FEC_FINA", D},
                             {"DIA_SEMA", C, 1},
                             {"POR_CENT", F},
                             {"COD_FRAN", C, 1}} +
             audit() + QList<SchemaColumn>{{"RMT_HORA", I}},
         {"RMT_HORA"},
         {},
         {},
         {{"NM_DDHOD_CONT", {"COD_EMPR", "COD_EMPL", "NRO_CONT", "FEC_INIC"}}},
         "RMT_HORA",
         SchemaNumbering::LeftOut},
        {"NM_NOVED",
         "Payroll novelties. The column order is binding: the process inserts 28 values without\n"
         "naming the columns. rmt_nove arrives as 0 and the database numbers it.",
         {{"cod_empr", S, 0, kRequired},
          {"rmt_nove", I, 0, kRequired},
          {"cod_empl", F, 0, kRequired},
          {"nro_cont", C, 12, kRequired},
          {"cod_conc", S, 0, kRequired},
          {"sec_conc", S, 0, kRequired},
          {"fec_pago", D, 0, kRequired},
          {"fec_real", D},
          {"tip_nove", C, 1, kRequired},
          {"can_nove", F},
          {"val_cuot", F},
          {"num_cuot", S},
          {"val_tota", F, 0, kRequired},
          {"sal_nove", F, 0, kRequired},
          {"for_vaca", C, 255},
          {"for_pri1", C, 255},
          {"for_pri2", C, 255},
          {"for_cesa", C, 255},
          {"cod_ccos", S},
          {"cod_terc", F},
          {"abr_apli", C, 2},
          {"sec_apli", I},
          {"obs_erva", C, 255},
          {"est_nove", C, 1},
          {"act_usua", C, 8, kRequired},
          {"act_hora", D, 0, kRequired},
          {"act_esta", C, 1, kRequired},
          {"CAS_CONT", I}},
         {"rmt_nove"},
         {"cod_empr", "cod_empl", "nro_cont", "cod_conc", "sec_conc"},
         "Two runs that took the same sequence number cannot both write it.",
         {{"NM_NOVED_PAGO", {"cod_empr", "cod_empl", "nro_cont", "cod_conc", "fec_pago"}}},
         "rmt_nove",
         SchemaNumbering::Zero},
        {"NM_CONTR",
         "Contracts.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"COD_EMPL", F, 0, kRequired},
                             {"NRO_CONT", C, 12, kRequired},
                             {"IND_ACTI", C, 1},
                             {"FEC_INGR", D},
                             {"FEC_VENC", D},
                             {"FEC_DEJA", D},
                             {"COD_GPRO", S}} +
             audit(),
         {"COD_EMPR", "COD_EMPL", "NRO_CONT"}},
        {"NM_GPROT",
         "Process groups: the calendar and the period scheme a contract works by.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"COD_GPRO", S, 0, kRequired},
                             {"NOM_GPRO", V, 40},
                             {"CAL_NORM", S},
                             {"INI_CALN", C, 2},
                             {"COD_PARE", S}} +
             audit(),
         {"COD_EMPR", "COD_GPRO"}},
        {"GN_CALEN",
         "Calendars: one row per day; IND_LABO 'S' marks a working day.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"COD_TIPC", S, 0, kRequired},
                             {"INI_TIPC", C, 2, kRequired},
                             {"FEC_CALE", D, 0, kRequired},
                             {"TIP_DIAS", C, 1},
                             {"IND_LABO", C, 1}} +
             audit(),
         {"COD_EMPR", "COD_TIPC", "INI_TIPC", "FEC_CALE"}},
        {"NM_SEMHN",
         "Payroll weeks of each month.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"ANO_PERI", S, 0, kRequired},
                             {"MES_PERI", S, 0, kRequired},
                             {"FEC_INIC", D, 0, kRequired},
                             {"FEC_FINA", D, 0, kRequired}} +
             audit(),
         {"COD_EMPR", "ANO_PERI", "MES_PERI", "FEC_INIC"}},
        {"NM_PERIO",
         "Payroll periods of each period scheme.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"COD_PARE", S, 0, kRequired},
                             {"FEC_DESD", D, 0, kRequired},
                             {"FEC_HAST", D, 0, kRequired}} +
             audit(),
         {"COD_EMPR", "COD_PARE", "FEC_DESD"}},
        {"NM_PARCO",
         "Payroll parameters of a company.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired}, {"COD_TRAN", S}} + audit(),
         {"COD_EMPR"}},
        {"NM_DCADO",
         "Teacher categories and the value of one hour.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"COD_CADO", S, 0, kRequired},
                             {"NOM_CADO", V, 40},
                             {"VAL_CADO", F}} +
             audit(),
         {"COD_EMPR", "COD_CADO"}},
        {"BI_EMPLE",
         "Employees.",
         QList<SchemaColumn>{{"cod_empr", S, 0, kRequired},
                             {"cod_empl", F, 0, kRequired},
                             {"nom_empl", C, 25},
                             {"ape_empl", C, 25}} +
             audit(true),
         {"cod_empr", "cod_empl"}},
        {"GN_DLOGE",
         "Error log. RMT_ERRO is numbered by the database, whether it is left out or sent as 0\n"
         "(the Oracle form of the log writes 0).",
         {{"ACT_USUA", V, 8, kRequired},
          {"ACT_HORA", D, 0, kRequired},
          {"ACT_ESTA", C, 1, kRequired},
          {"COD_EMPR", S, 0, kRequired},
          {"RMT_LOGP", I, 0, kRequired},
          {"COD_USUA", C, 8, kRequired},
          {"COD_PROG", C, 8, kRequired},
          {"FEC_PROC", D, 0, kRequired},
          {"RMT_ERRO", I, 0, kRequired},
          {"RMT_THRD", I, 0, kRequired},
          {"TXT_ERRO", T}},
         {"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG", "RMT_ERRO", "RMT_THRD"},
         {},
         {},
         {},
         "RMT_ERRO",
         SchemaNumbering::ZeroToo,
         "GN_DLOGE_SESION"},
        {"GN_PROGR",
         "Program master.",
         QList<SchemaColumn>{{"COD_PROG", C, 8, kRequired}, {"NOM_PROG", V, 80}} + audit(),
         {"COD_PROG"}},
        {"GN_LOGPR",
         "Log headers of a session.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"RMT_LOGP", I, 0, kRequired},
                             {"COD_USUA", C, 8, kRequired},
                             {"COD_PROG", C, 8, kRequired}} +
             audit(),
         {"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG"}},
        {"GN_RGPRO",
         "Process register of a session.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"RMT_IPRO", I, 0, kRequired},
                             {"COD_USUA", C, 8, kRequired},
                             {"COD_PROG", C, 8, kRequired}} +
             audit(),
         {"COD_EMPR", "RMT_IPRO", "COD_USUA", "COD_PROG"}},
        {"GN_EMPRE",
         "Companies, with the logo the error report prints.",
         QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                             {"NOM_EMPR", V, 60},
                             {"NIT_EMPR", V, 20},
                             {"PAI_EMPR", S},
                             {"BMP_REPO", B}} +
             audit(),
         {"COD_EMPR"}},
        {"GN_DLOGF",
         "Process flags, numbered per company.",
         audit() + QList<SchemaColumn>{{"COD_EMPR", S, 0, kRequired},
                                       {"RMT_LOGP", I},
                                       {"COD_USUA", C, 8},
                                       {"COD_PROG", C, 8},
                                       {"FEC_PROC", D},
                                       {"RMT_FLAG", I, 0, kRequired},
                                       {"TXT_FLAG", T}},
         {"COD_EMPR", "RMT_FLAG"}},
        {"GN_CORMT",
         "Key counters. Exactly these three columns: the counter insert names none.",
         {{"COD_EMPR", S, 0, kRequired}, {"NOM_TABL", V, 30, kRequired}, {"RMT_MAXI", I}},
         {"COD_EMPR", "NOM_TABL"}},
        {"GN_PAISE",
         "Countries.",
         {{"cod_pais", S, 0, kRequired},
          {"nom_pais", V, 40},
          {"abr_pais", V, 8},
          {"ind_pais", I},
          {"cod_mone", S},
          {"act_usua", V, 8},
          {"act_hora", D},
          {"act_esta", V, 1}},
         {"cod_pais"}},
        {"GN_DIVIP",
         "Departments, municipalities and localities, told apart by which codes are 0.",
         QList<SchemaColumn>{{"cod_pais", S, 0, kRequired},
                             {"cod_dpto", S, 0, kRequired},
                             {"cod_mpio", S, 0, kRequired},
                             {"cod_loca", I, 0, kRequired},
                             {"nom_mpio", V, 30}} +
             audit(true),
         {"cod_pais", "cod_dpto", "cod_mpio", "cod_loca"}},
    };
}

} // namespace

const QList<SchemaTable>& payrollSchema() {
    // Built on the first call, once even if several threads arrive together, and not at program
    // start, so a static in another file that calls this still gets a finished list.
    static const QList<SchemaTable> tables = buildSchema();
    // The reference stays valid until statics are destroyed at program exit, so callers may keep
    // it instead of copying the list.
    return tables;
}

} // namespace varnel
