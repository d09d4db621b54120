-- Payroll, timetable and general-library tables, SQL Server form (2016 or later).
-- Run with sqlcmd or the Management Studio: GO ends each batch.

-- Teacher assignments: one row per teacher's contract.
CREATE TABLE NM_DHODO (
    COD_EMPR SMALLINT NOT NULL,
    COD_EMPL FLOAT NOT NULL,
    NRO_CONT CHAR(12) NOT NULL,
    COD_CARG CHAR(6),
    COD_CCOS SMALLINT,
    COD_TNOM SMALLINT,
    FEC_REIN DATETIME,
    PER_ACAD CHAR(1),
    FEC_VENC DATETIME,
    COD_CADO SMALLINT,
    HOR_SEMA SMALLINT,
    SUE_BASI FLOAT,
    IND_ACTI CHAR(1),
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_NM_DHODO PRIMARY KEY (COD_EMPR, COD_EMPL, NRO_CONT)
);
GO

-- Timetable lines. Nothing in a line identifies it (two classes may share subject, group and
-- day), so the database numbers them.
CREATE TABLE NM_DDHOD (
    COD_EMPR SMALLINT NOT NULL,
    COD_EMPL FLOAT NOT NULL,
    NRO_CONT CHAR(12) NOT NULL,
    COD_COGN SMALLINT,
    INT_DIUR SMALLINT,
    INT_NOCT SMALLINT,
    COD_CCOS SMALLINT,
    COD_ASIG VARCHAR(10),
    COD_GRUP VARCHAR(5),
    FEC_INIC DATETIME,
    FEC_FINA DATETIME,
    DIA_SEMA CHAR(1),
    POR_CENT FLOAT,
    COD_FRAN CHAR(1),
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    RMT_HORA INT IDENTITY(1, 1) NOT NULL,
    CONSTRAINT PK_NM_DDHOD PRIMARY KEY (RMT_HORA)
);
GO
CREATE INDEX NM_DDHOD_CONT ON NM_DDHOD (COD_EMPR, COD_EMPL, NRO_CONT, FEC_INIC);
GO

-- Payroll novelties. The column order is binding: the process inserts 28 values without
-- naming the columns. rmt_nove arrives as 0 and the database numbers it from a sequence
-- (an identity column would refuse the explicit 0).
CREATE SEQUENCE SQ_NM_NOVED AS INT START WITH 1 INCREMENT BY 1;
GO
CREATE TABLE NM_NOVED (
    cod_empr SMALLINT NOT NULL,
    rmt_nove INT NOT NULL,
    cod_empl FLOAT NOT NULL,
    nro_cont CHAR(12) NOT NULL,
    cod_conc SMALLINT NOT NULL,
    sec_conc SMALLINT NOT NULL,
    fec_pago DATETIME NOT NULL,
    fec_real DATETIME,
    tip_nove CHAR(1) NOT NULL,
    can_nove FLOAT,
    val_cuot FLOAT,
    num_cuot SMALLINT,
    val_tota FLOAT NOT NULL,
    sal_nove FLOAT NOT NULL,
    for_vaca CHAR(255),
    for_pri1 CHAR(255),
    for_pri2 CHAR(255),
    for_cesa CHAR(255),
    cod_ccos SMALLINT,
    cod_terc FLOAT,
    abr_apli CHAR(2),
    sec_apli INT,
    obs_erva CHAR(255),
    est_nove CHAR(1),
    act_usua CHAR(8) NOT NULL,
    act_hora DATETIME NOT NULL,
    act_esta CHAR(1) NOT NULL,
    CAS_CONT INT,
    CONSTRAINT PK_NM_NOVED PRIMARY KEY (rmt_nove),
    -- Two runs that took the same sequence number cannot both write it.
    CONSTRAINT UK_NM_NOVED UNIQUE (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc)
);
GO
CREATE INDEX NM_NOVED_PAGO ON NM_NOVED (cod_empr, cod_empl, nro_cont, cod_conc, fec_pago);
GO

-- NEXT VALUE FOR is not allowed inside CASE, so rows that bring their own number and rows
-- that bring 0 go in separately. The nested insert does not fire this trigger again.
CREATE TRIGGER TR_NM_NOVED_RMT ON NM_NOVED INSTEAD OF INSERT AS
BEGIN
    SET NOCOUNT ON;
    INSERT INTO NM_NOVED
    SELECT cod_empr, rmt_nove, cod_empl, nro_cont, cod_conc, sec_conc, fec_pago, fec_real,
           tip_nove, can_nove, val_cuot, num_cuot, val_tota, sal_nove, for_vaca, for_pri1,
           for_pri2, for_cesa, cod_ccos, cod_terc, abr_apli, sec_apli, obs_erva, est_nove,
           act_usua, act_hora, act_esta, CAS_CONT
      FROM inserted
     WHERE rmt_nove IS NOT NULL AND rmt_nove <> 0;
    INSERT INTO NM_NOVED
    SELECT cod_empr, NEXT VALUE FOR SQ_NM_NOVED, cod_empl, nro_cont, cod_conc, sec_conc,
           fec_pago, fec_real, tip_nove, can_nove, val_cuot, num_cuot, val_tota, sal_nove,
           for_vaca, for_pri1, for_pri2, for_cesa, cod_ccos, cod_terc, abr_apli, sec_apli,
           obs_erva, est_nove, act_usua, act_hora, act_esta, CAS_CONT
      FROM inserted
     WHERE rmt_nove IS NULL OR rmt_nove = 0;
END;
GO

-- Contracts.
CREATE TABLE NM_CONTR (
    COD_EMPR SMALLINT NOT NULL,
    COD_EMPL FLOAT NOT NULL,
    NRO_CONT CHAR(12) NOT NULL,
    IND_ACTI CHAR(1),
    FEC_INGR DATETIME,
    FEC_VENC DATETIME,
    FEC_DEJA DATETIME,
    COD_GPRO SMALLINT,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_NM_CONTR PRIMARY KEY (COD_EMPR, COD_EMPL, NRO_CONT)
);
GO

-- Process groups: the calendar and the period scheme a contract works by.
CREATE TABLE NM_GPROT (
    COD_EMPR SMALLINT NOT NULL,
    COD_GPRO SMALLINT NOT NULL,
    NOM_GPRO VARCHAR(40),
    CAL_NORM SMALLINT,
    INI_CALN CHAR(2),
    COD_PARE SMALLINT,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_NM_GPROT PRIMARY KEY (COD_EMPR, COD_GPRO)
);
GO

-- Calendars: one row per day; IND_LABO 'S' marks a working day.
CREATE TABLE GN_CALEN (
    COD_EMPR SMALLINT NOT NULL,
    COD_TIPC SMALLINT NOT NULL,
    INI_TIPC CHAR(2) NOT NULL,
    FEC_CALE DATETIME NOT NULL,
    TIP_DIAS CHAR(1),
    IND_LABO CHAR(1),
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_GN_CALEN PRIMARY KEY (COD_EMPR, COD_TIPC, INI_TIPC, FEC_CALE)
);
GO

-- Payroll weeks of each month.
CREATE TABLE NM_SEMHN (
    COD_EMPR SMALLINT NOT NULL,
    ANO_PERI SMALLINT NOT NULL,
    MES_PERI SMALLINT NOT NULL,
    FEC_INIC DATETIME NOT NULL,
    FEC_FINA DATETIME NOT NULL,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_NM_SEMHN PRIMARY KEY (COD_EMPR, ANO_PERI, MES_PERI, FEC_INIC)
);
GO

-- Payroll periods of each period scheme.
CREATE TABLE NM_PERIO (
    COD_EMPR SMALLINT NOT NULL,
    COD_PARE SMALLINT NOT NULL,
    FEC_DESD DATETIME NOT NULL,
    FEC_HAST DATETIME NOT NULL,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_NM_PERIO PRIMARY KEY (COD_EMPR, COD_PARE, FEC_DESD)
);
GO

-- Payroll parameters of a company.
CREATE TABLE NM_PARCO (
    COD_EMPR SMALLINT NOT NULL,
    COD_TRAN SMALLINT,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_NM_PARCO PRIMARY KEY (COD_EMPR)
);
GO

-- Teacher categories and the value of one hour.
CREATE TABLE NM_DCADO (
    COD_EMPR SMALLINT NOT NULL,
    COD_CADO SMALLINT NOT NULL,
    NOM_CADO VARCHAR(40),
    VAL_CADO FLOAT,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_NM_DCADO PRIMARY KEY (COD_EMPR, COD_CADO)
);
GO

-- Employees.
CREATE TABLE BI_EMPLE (
    cod_empr SMALLINT NOT NULL,
    cod_empl FLOAT NOT NULL,
    nom_empl CHAR(25),
    ape_empl CHAR(25),
    act_usua VARCHAR(8),
    act_hora DATETIME,
    act_esta CHAR(1),
    CONSTRAINT PK_BI_EMPLE PRIMARY KEY (cod_empr, cod_empl)
);
GO

-- Error log. RMT_ERRO is the identity: the log never writes it on this server.
CREATE TABLE GN_DLOGE (
    ACT_USUA VARCHAR(8) NOT NULL,
    ACT_HORA DATETIME NOT NULL,
    ACT_ESTA CHAR(1) NOT NULL,
    COD_EMPR SMALLINT NOT NULL,
    RMT_LOGP INT NOT NULL,
    COD_USUA CHAR(8) NOT NULL,
    COD_PROG CHAR(8) NOT NULL,
    FEC_PROC DATETIME NOT NULL,
    RMT_ERRO INT IDENTITY(1, 1) NOT NULL,
    RMT_THRD INT NOT NULL,
    TXT_ERRO VARCHAR(MAX),
    CONSTRAINT PK_GN_DLOGE PRIMARY KEY (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_ERRO, RMT_THRD)
);
GO

-- Program master.
CREATE TABLE GN_PROGR (
    COD_PROG CHAR(8) NOT NULL,
    NOM_PROG VARCHAR(80),
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_GN_PROGR PRIMARY KEY (COD_PROG)
);
GO

-- Log headers of a session.
CREATE TABLE GN_LOGPR (
    COD_EMPR SMALLINT NOT NULL,
    RMT_LOGP INT NOT NULL,
    COD_USUA CHAR(8) NOT NULL,
    COD_PROG CHAR(8) NOT NULL,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_GN_LOGPR PRIMARY KEY (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG)
);
GO

-- Process register of a session.
CREATE TABLE GN_RGPRO (
    COD_EMPR SMALLINT NOT NULL,
    RMT_IPRO INT NOT NULL,
    COD_USUA CHAR(8) NOT NULL,
    COD_PROG CHAR(8) NOT NULL,
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_GN_RGPRO PRIMARY KEY (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG)
);
GO

-- Companies, with the logo the error report prints.
CREATE TABLE GN_EMPRE (
    COD_EMPR SMALLINT NOT NULL,
    NOM_EMPR VARCHAR(60),
    NIT_EMPR VARCHAR(20),
    PAI_EMPR SMALLINT,
    BMP_REPO VARBINARY(MAX),
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    CONSTRAINT PK_GN_EMPRE PRIMARY KEY (COD_EMPR)
);
GO

-- Process flags, numbered per company.
CREATE TABLE GN_DLOGF (
    ACT_USUA VARCHAR(8),
    ACT_HORA DATETIME,
    ACT_ESTA CHAR(1),
    COD_EMPR SMALLINT NOT NULL,
    RMT_LOGP INT,
    COD_USUA CHAR(8),
    COD_PROG CHAR(8),
    FEC_PROC DATETIME,
    RMT_FLAG INT NOT NULL,
    TXT_FLAG VARCHAR(MAX),
    CONSTRAINT PK_GN_DLOGF PRIMARY KEY (COD_EMPR, RMT_FLAG)
);
GO

-- Key counters. Exactly these three columns: the counter insert names none.
CREATE TABLE GN_CORMT (
    COD_EMPR SMALLINT NOT NULL,
    NOM_TABL VARCHAR(30) NOT NULL,
    RMT_MAXI INT,
    CONSTRAINT PK_GN_CORMT PRIMARY KEY (COD_EMPR, NOM_TABL)
);
GO

-- Countries.
CREATE TABLE GN_PAISE (
    cod_pais SMALLINT NOT NULL,
    nom_pais VARCHAR(40),
    abr_pais VARCHAR(8),
    ind_pais INT,
    cod_mone SMALLINT,
    act_usua VARCHAR(8),
    act_hora DATETIME,
    act_esta VARCHAR(1),
    CONSTRAINT PK_GN_PAISE PRIMARY KEY (cod_pais)
);
GO

-- Departments, municipalities and localities, told apart by which codes are 0.
CREATE TABLE GN_DIVIP (
    cod_pais SMALLINT NOT NULL,
    cod_dpto SMALLINT NOT NULL,
    cod_mpio SMALLINT NOT NULL,
    cod_loca INT NOT NULL,
    nom_mpio VARCHAR(30),
    act_usua VARCHAR(8),
    act_hora DATETIME,
    act_esta CHAR(1),
    CONSTRAINT PK_GN_DIVIP PRIMARY KEY (cod_pais, cod_dpto, cod_mpio, cod_loca)
);
GO
