-- Payroll, timetable and general-library tables, SQLite form.
-- Date-times are stored as canonical text 'YYYY-MM-DD HH:MM:SS' and the CHECKs refuse any other
-- form, so text order is date order. The '+0 days' makes SQLite normalise the value, so that a
-- day that does not exist (30 February) reads back differently and is refused too.
-- Fixed-width text compares without trailing blanks (RTRIM), as on the servers that pad CHAR
-- columns.

-- Teacher assignments: one row per teacher's contract.
CREATE TABLE NM_DHODO (
    COD_EMPR SMALLINT NOT NULL,
    COD_EMPL DOUBLE NOT NULL,
    NRO_CONT CHAR(12) COLLATE RTRIM NOT NULL,
    COD_CARG CHAR(6) COLLATE RTRIM,
    COD_CCOS SMALLINT,
    COD_TNOM SMALLINT,
    FEC_REIN DATETIME CHECK (FEC_REIN IS NULL OR datetime(FEC_REIN, '+0 days') IS FEC_REIN),
    PER_ACAD CHAR(1) COLLATE RTRIM,
    FEC_VENC DATETIME CHECK (FEC_VENC IS NULL OR datetime(FEC_VENC, '+0 days') IS FEC_VENC),
    COD_CADO SMALLINT,
    HOR_SEMA SMALLINT,
    SUE_BASI DOUBLE,
    IND_ACTI CHAR(1) COLLATE RTRIM,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (COD_EMPR, COD_EMPL, NRO_CONT)
);

-- Timetable lines. Nothing in a line identifies it (two classes may share subject, group and
-- day), so the database numbers them.
CREATE TABLE NM_DDHOD (
    COD_EMPR SMALLINT NOT NULL,
    COD_EMPL DOUBLE NOT NULL,
    NRO_CONT CHAR(12) COLLATE RTRIM NOT NULL,
    COD_COGN SMALLINT,
    INT_DIUR SMALLINT,
    INT_NOCT SMALLINT,
    COD_CCOS SMALLINT,
    COD_ASIG VARCHAR(10),
    COD_GRUP VARCHAR(5),
    FEC_INIC DATETIME CHECK (FEC_INIC IS NULL OR datetime(FEC_INIC, '+0 days') IS FEC_INIC),
    FEC_FINA DATETIME CHECK (FEC_FINA IS NULL OR datetime(FEC_FINA, '+0 days') IS FEC_FINA),
    DIA_SEMA CHAR(1) COLLATE RTRIM,
    POR_CENT DOUBLE,
    COD_FRAN CHAR(1) COLLATE RTRIM,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    RMT_HORA INTEGER PRIMARY KEY
);
CREATE INDEX NM_DDHOD_CONT ON NM_DDHOD (COD_EMPR, COD_EMPL, NRO_CONT, FEC_INIC);

-- Payroll novelties. The column order is binding: the process inserts 28 values without
-- naming the columns. rmt_nove arrives as 0 and the database numbers it.
CREATE TABLE NM_NOVED (
    cod_empr SMALLINT NOT NULL,
    rmt_nove INTEGER PRIMARY KEY NOT NULL,
    cod_empl DOUBLE NOT NULL,
    nro_cont CHAR(12) COLLATE RTRIM NOT NULL,
    cod_conc SMALLINT NOT NULL,
    sec_conc SMALLINT NOT NULL,
    fec_pago DATETIME NOT NULL CHECK (datetime(fec_pago, '+0 days') IS fec_pago),
    fec_real DATETIME CHECK (fec_real IS NULL OR datetime(fec_real, '+0 days') IS fec_real),
    tip_nove CHAR(1) COLLATE RTRIM NOT NULL,
    can_nove DOUBLE,
    val_cuot DOUBLE,
    num_cuot SMALLINT,
    val_tota DOUBLE NOT NULL,
    sal_nove DOUBLE NOT NULL,
    for_vaca CHAR(255) COLLATE RTRIM,
    for_pri1 CHAR(255) COLLATE RTRIM,
    for_pri2 CHAR(255) COLLATE RTRIM,
    for_cesa CHAR(255) COLLATE RTRIM,
    cod_ccos SMALLINT,
    cod_terc DOUBLE,
    abr_apli CHAR(2) COLLATE RTRIM,
    sec_apli INTEGER,
    obs_erva CHAR(255) COLLATE RTRIM,
    est_nove CHAR(1) COLLATE RTRIM,
    act_usua CHAR(8) COLLATE RTRIM NOT NULL,
    act_hora DATETIME NOT NULL CHECK (datetime(act_hora, '+0 days') IS act_hora),
    act_esta CHAR(1) COLLATE RTRIM NOT NULL,
    CAS_CONT INTEGER,
    -- Two runs that took the same sequence number cannot both write it.
    UNIQUE (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc)
);
CREATE INDEX NM_NOVED_PAGO ON NM_NOVED (cod_empr, cod_empl, nro_cont, cod_conc, fec_pago);

-- A row trigger runs before the next row of the same statement is stored, so every 0 is gone
-- by the time another one arrives and the key never sees two of them.
CREATE TRIGGER NM_NOVED_RMT AFTER INSERT ON NM_NOVED
WHEN NEW.rmt_nove = 0
BEGIN
    UPDATE NM_NOVED SET rmt_nove = (SELECT MAX(rmt_nove) + 1 FROM NM_NOVED)
     WHERE rmt_nove = 0;
END;

-- Contracts.
CREATE TABLE NM_CONTR (
    COD_EMPR SMALLINT NOT NULL,
    COD_EMPL DOUBLE NOT NULL,
    NRO_CONT CHAR(12) COLLATE RTRIM NOT NULL,
    IND_ACTI CHAR(1) COLLATE RTRIM,
    FEC_INGR DATETIME CHECK (FEC_INGR IS NULL OR datetime(FEC_INGR, '+0 days') IS FEC_INGR),
    FEC_VENC DATETIME CHECK (FEC_VENC IS NULL OR datetime(FEC_VENC, '+0 days') IS FEC_VENC),
    FEC_DEJA DATETIME CHECK (FEC_DEJA IS NULL OR datetime(FEC_DEJA, '+0 days') IS FEC_DEJA),
    COD_GPRO SMALLINT,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (COD_EMPR, COD_EMPL, NRO_CONT)
);

-- Process groups: the calendar and the period scheme a contract works by.
CREATE TABLE NM_GPROT (
    COD_EMPR SMALLINT NOT NULL,
    COD_GPRO SMALLINT NOT NULL,
    NOM_GPRO VARCHAR(40),
    CAL_NORM SMALLINT,
    INI_CALN CHAR(2) COLLATE RTRIM,
    COD_PARE SMALLINT,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (COD_EMPR, COD_GPRO)
);

-- Calendars: one row per day; IND_LABO 'S' marks a working day.
CREATE TABLE GN_CALEN (
    COD_EMPR SMALLINT NOT NULL,
    COD_TIPC SMALLINT NOT NULL,
    INI_TIPC CHAR(2) COLLATE RTRIM NOT NULL,
    FEC_CALE DATETIME NOT NULL CHECK (datetime(FEC_CALE, '+0 days') IS FEC_CALE),
    TIP_DIAS CHAR(1) COLLATE RTRIM,
    IND_LABO CHAR(1) COLLATE RTRIM,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (COD_EMPR, COD_TIPC, INI_TIPC, FEC_CALE)
);

-- Payroll weeks of each month.
CREATE TABLE NM_SEMHN (
    COD_EMPR SMALLINT NOT NULL,
    ANO_PERI SMALLINT NOT NULL,
    MES_PERI SMALLINT NOT NULL,
    FEC_INIC DATETIME NOT NULL CHECK (datetime(FEC_INIC, '+0 days') IS FEC_INIC),
    FEC_FINA DATETIME NOT NULL CHECK (datetime(FEC_FINA, '+0 days') IS FEC_FINA),
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (COD_EMPR, ANO_PERI, MES_PERI, FEC_INIC)
);

-- Payroll periods of each period scheme.
CREATE TABLE NM_PERIO (
    COD_EMPR SMALLINT NOT NULL,
    COD_PARE SMALLINT NOT NULL,
    FEC_DESD DATETIME NOT NULL CHECK (datetime(FEC_DESD, '+0 days') IS FEC_DESD),
    FEC_HAST DATETIME NOT NULL CHECK (datetime(FEC_HAST, '+0 days') IS FEC_HAST),
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (COD_EMPR, COD_PARE, FEC_DESD)
);

-- Payroll parameters of a company.
CREATE TABLE NM_PARCO (
    COD_EMPR SMALLINT NOT NULL PRIMARY KEY,
    COD_TRAN SMALLINT,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM
);

-- Teacher categories and the value of one hour.
CREATE TABLE NM_DCADO (
    COD_EMPR SMALLINT NOT NULL,
    COD_CADO SMALLINT NOT NULL,
    NOM_CADO VARCHAR(40),
    VAL_CADO DOUBLE,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (COD_EMPR, COD_CADO)
);

-- Employees.
CREATE TABLE BI_EMPLE (
    cod_empr SMALLINT NOT NULL,
    cod_empl DOUBLE NOT NULL,
    nom_empl CHAR(25) COLLATE RTRIM,
    ape_empl CHAR(25) COLLATE RTRIM,
    act_usua VARCHAR(8),
    act_hora DATETIME CHECK (act_hora IS NULL OR datetime(act_hora, '+0 days') IS act_hora),
    act_esta CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (cod_empr, cod_empl)
);

-- Error log. RMT_ERRO is numbered by the database: left out (or NULL) it takes the next rowid,
-- and a 0 is replaced like rmt_nove above. Being unique by itself it also keeps the wider key
-- (company, session, user, program, number, thread) unique.
CREATE TABLE GN_DLOGE (
    ACT_USUA VARCHAR(8) NOT NULL,
    ACT_HORA DATETIME NOT NULL CHECK (datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM NOT NULL,
    COD_EMPR SMALLINT NOT NULL,
    RMT_LOGP INTEGER NOT NULL,
    COD_USUA CHAR(8) COLLATE RTRIM NOT NULL,
    COD_PROG CHAR(8) COLLATE RTRIM NOT NULL,
    FEC_PROC DATETIME NOT NULL CHECK (datetime(FEC_PROC, '+0 days') IS FEC_PROC),
    RMT_ERRO INTEGER PRIMARY KEY NOT NULL,
    RMT_THRD INTEGER NOT NULL,
    TXT_ERRO TEXT
);
CREATE INDEX GN_DLOGE_SESION ON GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD);

CREATE TRIGGER GN_DLOGE_RMT AFTER INSERT ON GN_DLOGE
WHEN NEW.RMT_ERRO = 0
BEGIN
    UPDATE GN_DLOGE SET RMT_ERRO = (SELECT MAX(RMT_ERRO) + 1 FROM GN_DLOGE)
     WHERE RMT_ERRO = 0;
END;

-- Program master.
CREATE TABLE GN_PROGR (
    COD_PROG CHAR(8) COLLATE RTRIM NOT NULL PRIMARY KEY,
    NOM_PROG VARCHAR(80),
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM
);

-- Log headers of a session.
CREATE TABLE GN_LOGPR (
    COD_EMPR SMALLINT NOT NULL,
    RMT_LOGP INTEGER NOT NULL,
    COD_USUA CHAR(8) COLLATE RTRIM NOT NULL,
    COD_PROG CHAR(8) COLLATE RTRIM NOT NULL,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG)
);

-- Process register of a session.
CREATE TABLE GN_RGPRO (
    COD_EMPR SMALLINT NOT NULL,
    RMT_IPRO INTEGER NOT NULL,
    COD_USUA CHAR(8) COLLATE RTRIM NOT NULL,
    COD_PROG CHAR(8) COLLATE RTRIM NOT NULL,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG)
);

-- Companies, with the logo the error report prints.
CREATE TABLE GN_EMPRE (
    COD_EMPR SMALLINT NOT NULL PRIMARY KEY,
    NOM_EMPR VARCHAR(60),
    NIT_EMPR VARCHAR(20),
    PAI_EMPR SMALLINT,
    BMP_REPO BLOB,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM
);

-- Process flags, numbered per company.
CREATE TABLE GN_DLOGF (
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME CHECK (ACT_HORA IS NULL OR datetime(ACT_HORA, '+0 days') IS ACT_HORA),
    ACT_ESTA CHAR(1) COLLATE RTRIM,
    COD_EMPR SMALLINT NOT NULL,
    RMT_LOGP INTEGER,
    COD_USUA CHAR(8) COLLATE RTRIM,
    COD_PROG CHAR(8) COLLATE RTRIM,
    FEC_PROC DATETIME CHECK (FEC_PROC IS NULL OR datetime(FEC_PROC, '+0 days') IS FEC_PROC),
    RMT_FLAG INTEGER NOT NULL,
    TXT_FLAG TEXT,
    PRIMARY KEY (COD_EMPR, RMT_FLAG)
);

-- Key counters. Exactly these three columns: the counter insert names none.
CREATE TABLE GN_CORMT (
    COD_EMPR SMALLINT NOT NULL,
    NOM_TABL VARCHAR(30) NOT NULL,
    RMT_MAXI INTEGER,
    PRIMARY KEY (COD_EMPR, NOM_TABL)
);

-- Countries.
CREATE TABLE GN_PAISE (
    cod_pais SMALLINT NOT NULL PRIMARY KEY,
    nom_pais VARCHAR(40),
    abr_pais VARCHAR(8),
    ind_pais INTEGER,
    cod_mone SMALLINT,
    act_usua VARCHAR(8),
    act_hora DATETIME CHECK (act_hora IS NULL OR datetime(act_hora, '+0 days') IS act_hora),
    act_esta VARCHAR(1)
);

-- Departments, municipalities and localities, told apart by which codes are 0.
CREATE TABLE GN_DIVIP (
    cod_pais SMALLINT NOT NULL,
    cod_dpto SMALLINT NOT NULL,
    cod_mpio SMALLINT NOT NULL,
    cod_loca INTEGER NOT NULL,
    nom_mpio VARCHAR(30),
    act_usua VARCHAR(8),
    act_hora DATETIME CHECK (act_hora IS NULL OR datetime(act_hora, '+0 days') IS act_hora),
    act_esta CHAR(1) COLLATE RTRIM,
    PRIMARY KEY (cod_pais, cod_dpto, cod_mpio, cod_loca)
);
