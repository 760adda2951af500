-- shd baseline schema (SQLite 3.40).
--
-- Declared types are read back by the Dataset layer through PRAGMA table_info, so they are
-- part of the contract: BOOLEAN = yes/no (-1 true, 0 false), DECIMAL(p,s) = exact amount
-- rounded to s places on write, DOUBLE = float, DATETIME = ISO text, BLOB = pictures and
-- report templates, VARCHAR(n)/TEXT = text.
-- Column names keep the spelling the statements use, SQLite compares them case-insensitively.
-- Text is compared right-trimmed (rtrim(column)), hence the expression indexes at the end.
--
-- The loader splits statements at a semicolon that ends a line: each statement ends with one
-- on its last line and holds none inside (hence no triggers). Comments hold none either.

-- ---------------------------------------------------------------------------------------
-- Delivery notes
-- ---------------------------------------------------------------------------------------

CREATE TABLE tsellout (
    fID             INTEGER,                            -- note id, drawn from tbilltype.finnumber
    id              INTEGER PRIMARY KEY AUTOINCREMENT,  -- row key, not used by the logic
    fNO             TEXT,                               -- tag + yyyy + MM + 4-digit counter
    fHandWorkNO     TEXT,
    fSOID           INTEGER,
    fCustomerID     INTEGER,
    fkhbh           VARCHAR(50),                        -- customer code (required)
    fkhmc           VARCHAR(50),
    flxr            VARCHAR(50),
    flxdh           VARCHAR(50),
    flxdz           VARCHAR(250),
    fPaySum         DECIMAL(12,2) DEFAULT 0,
    fRemain         DECIMAL(12,2) DEFAULT 0,
    fOutType        VARCHAR(1) DEFAULT '1',
    fOutDepot       INTEGER DEFAULT 31,
    fSellDep        INTEGER,
    fDate           DATETIME,
    fMaker          TEXT,
    fSubmitFlag     BOOLEAN NOT NULL DEFAULT 0,
    fSubmitDate     DATETIME,
    fSubmitUser     TEXT,
    fCancelFlag     BOOLEAN NOT NULL DEFAULT 0,
    fCancelDate     DATETIME,
    fCancelUser     TEXT,
    fCancelNO       TEXT,
    fBeCancel       BOOLEAN NOT NULL DEFAULT 0,
    fFinishFlag     BOOLEAN NOT NULL DEFAULT 0,
    fFinishDate     DATETIME,
    fFinishUser     TEXT,
    fShipper        TEXT,
    fseller         VARCHAR(50),
    fsellercode     VARCHAR(50),
    fShch           VARCHAR(50),
    fwlgs           VARCHAR(50),
    fwldh           VARCHAR(50),
    fwlfy           DOUBLE DEFAULT 0,
    fddh            VARCHAR(50),
    fRemarks        VARCHAR(100),
    fisprint        BOOLEAN NOT NULL DEFAULT 0,
    fisback         BOOLEAN NOT NULL DEFAULT 0,
    -- The editor writes no state for a new note, and lists select unprinted notes by this text.
    Fstate          VARCHAR(50) DEFAULT '未打印',
    FcostMoney      DOUBLE DEFAULT 0,
    FfreightMoney   DOUBLE DEFAULT 0,
    FdiscountRate   DOUBLE DEFAULT 0,
    FdiscountMoney  DOUBLE DEFAULT 0,
    Ftaxmoney       DOUBLE DEFAULT 0,
    Fcurrentmoney   DOUBLE DEFAULT 0,
    fbalancemoney   DOUBLE DEFAULT 0,
    famountmoney    DOUBLE DEFAULT 0,                   -- sum of fMoney over the lines
    fpaymode        VARCHAR(50),
    Fsendtype       VARCHAR(50),
    fpostingflag    INTEGER DEFAULT 0,                  -- 1 once the receipt is signed back
    fpostinguser    TEXT,
    fpostingdate    DATETIME,
    FCHECK1         BOOLEAN NOT NULL DEFAULT 0          -- batch-processing selection mark
);

CREATE TABLE tselloutsub (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,  -- also the order of the lines
    fID             INTEGER,                            -- tsellout.fID
    fResID          INTEGER,
    fcode           VARCHAR(50),
    FNAME           VARCHAR(50),
    FSPEC           VARCHAR(50),
    FCOLOR          VARCHAR(50),
    FUNITS          VARCHAR(50),
    fQty            DECIMAL(10,2) DEFAULT 0,
    fUnitPrice      DECIMAL(10,2) DEFAULT 0,
    fMoney          DECIMAL(18,2) DEFAULT 0,
    fPrePrice       DECIMAL(10,2) DEFAULT 0,
    fSOQty          DECIMAL(10,2) DEFAULT 0,
    fddh            VARCHAR(50),
    fnotes          VARCHAR(200)
);

-- Counters of the bill kinds. The delivery note is kind 2 (looked up as rtrim(fID)='2').
CREATE TABLE tbilltype (
    fID             INTEGER PRIMARY KEY,
    fcode           TEXT,
    foutnumber      INTEGER DEFAULT 0,                  -- note-number counter of the month
    finnumber       INTEGER DEFAULT 0,                  -- internal id counter
    fdate           DATETIME                            -- date of the last numbering
);

-- ---------------------------------------------------------------------------------------
-- Master data
-- ---------------------------------------------------------------------------------------

CREATE TABLE tproduct (
    fID             INTEGER PRIMARY KEY AUTOINCREMENT,
    fTypeID         INTEGER,
    fTypeCode       VARCHAR(50),
    fCode           VARCHAR(50),
    fName           VARCHAR(50),
    fSpec           VARCHAR(50),
    fEnglishName    VARCHAR(200),
    fColor          VARCHAR(50),
    fLevel          VARCHAR(50),
    fUnitsName      VARCHAR(10),
    funitsname2     VARCHAR(10),
    fWholePrice     DECIMAL(10,2) DEFAULT 0,
    fRetailPrice    DECIMAL(10,2) DEFAULT 0,
    fPrePrice       DECIMAL(10,2) DEFAULT 0,
    fRefPrice       DECIMAL(10,2) DEFAULT 0,
    fMethodOFPrice  INTEGER,
    fMaxNum         DECIMAL(10,2) DEFAULT 0,
    fMinNum         DECIMAL(10,2) DEFAULT 0,
    fMaxSum         DECIMAL(10,2) DEFAULT 0,
    fMinSum         DECIMAL(10,2) DEFAULT 0,
    fCurNum         DECIMAL(10,2) DEFAULT 0,
    fCurSum         DECIMAL(10,2) DEFAULT 0,
    fInWayNum       DECIMAL(10,2) DEFAULT 0,
    fUsedNum        DECIMAL(10,2) DEFAULT 0,
    fcurnum2        DECIMAL(18,2) DEFAULT 0,
    fStatus         BOOLEAN NOT NULL DEFAULT 0,
    fNotes          VARCHAR(200),
    fIsPackage      BOOLEAN NOT NULL DEFAULT 0,
    fbarcode        VARCHAR(50),
    fmodel          VARCHAR(30),
    fxs             DECIMAL(18,2) DEFAULT 0,
    Fstock          DECIMAL(18,2) DEFAULT 0,
    fmoney          DECIMAL(18,2) DEFAULT 0,
    fdcf            INTEGER,
    fkeycode        VARCHAR(100),
    fbasecode       VARCHAR(50),
    fcolorcode      VARCHAR(50)
);

CREATE TABLE tProductType (
    fID             INTEGER PRIMARY KEY AUTOINCREMENT,
    fParentID       INTEGER DEFAULT 0,                  -- 0 for a top-level type
    fCode           VARCHAR(50),                        -- begins with fParentCode
    fName           VARCHAR(50),
    fNotes          VARCHAR(200),
    fParentCode     VARCHAR(50)
);

-- No declared key (likewise tBOM, tProductImage, tProductTechnics, tseller): the rowid serves.
CREATE TABLE tUnits (
    fName           VARCHAR(10),
    fNotes          VARCHAR(200)
);

CREATE TABLE tBOM (
    fParentID       INTEGER,                            -- assembled product
    fPartID         INTEGER,                            -- component
    fQty            DECIMAL(10,2) DEFAULT 1
);

CREATE TABLE tProductImage (
    fProductID      INTEGER,
    fImage          BLOB
);

CREATE TABLE tProductTechnics (
    fProductID      INTEGER,
    fFilePath       VARCHAR(200)
);

CREATE TABLE tcustomer (
    fID             INTEGER PRIMARY KEY AUTOINCREMENT,
    fCode           VARCHAR(50),
    fName           VARCHAR(50),
    fFullName       VARCHAR(200),
    fAreaID         INTEGER,
    fAreaCode       VARCHAR(50),
    fTypeID         INTEGER,
    fAddress        VARCHAR(50),
    fPostCode       VARCHAR(50),
    fTel            VARCHAR(50),
    fFax            VARCHAR(50),
    fRelation       VARCHAR(50),
    fMobilePhone    VARCHAR(50),
    fPosition       VARCHAR(50),
    fEmail          VARCHAR(50),
    fTaxAccount     VARCHAR(50),
    fBank           VARCHAR(50),
    fBankAccount    VARCHAR(50),
    fCreditMoney    DECIMAL(19,0) DEFAULT 0,
    fBeginDate      DATETIME,
    fStatus         BOOLEAN NOT NULL DEFAULT 0,
    fNotes          VARCHAR(200),
    fHomePage       VARCHAR(200),
    fEnglishName    VARCHAR(188),
    fOriginSum      DECIMAL(19,0) DEFAULT 0,
    fRemain         DECIMAL(19,0) DEFAULT 0,
    fCreditDate     DATETIME,
    fMaxPaySum      DECIMAL(10,2) DEFAULT 0,
    fMaxRemain      DECIMAL(12,2) DEFAULT 0,
    fRate           DECIMAL(5,2) DEFAULT 0
);

CREATE TABLE tArea (
    fID             INTEGER PRIMARY KEY AUTOINCREMENT,
    fParentID       INTEGER DEFAULT 0,
    fCode           VARCHAR(50),
    fName           VARCHAR(50),
    fNotes          VARCHAR(200),
    fParentCode     VARCHAR(50)
);

CREATE TABLE tseller (
    fcode           VARCHAR(50),
    fname           VARCHAR(50),
    fnotes          TEXT
);

-- Appending opens "where id=0" and posts a row without id: the key must be generated.
CREATE TABLE tproduct_customprice (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    fkhNAME         TEXT,
    fkhCODE         TEXT,
    fCODE           TEXT,
    fname           TEXT,
    fspec           TEXT,
    fcolor          TEXT,
    funits          TEXT,
    funitprice      DECIMAL(18,2) DEFAULT 0
);

-- Lists and system parameters share this table. List rows leave id empty and parameter rows
-- carry their own code in it, so id is neither a key nor unique: the rowid identifies a row.
CREATE TABLE trefcode (
    id              INTEGER,
    domain_no       TEXT,
    parent_id       TEXT,
    low_value       TEXT,
    mid_value       TEXT,
    high_value      TEXT,
    meaning         TEXT,
    tag             INTEGER
);

-- One row. The column order matters: one company query binds the columns id .. fsjxs.
CREATE TABLE tCompanyInfo (
    id              INTEGER PRIMARY KEY,
    fAccountID      INTEGER,
    fBeginDate      DATETIME,
    fCurrentDate    DATETIME,
    fEndDate        DATETIME,
    fNatureMoney    VARCHAR(50),
    fDefaultPrice   INTEGER,
    fIsAutoAlarm    BOOLEAN NOT NULL DEFAULT 0,
    fIsAudit        BOOLEAN NOT NULL DEFAULT 0,
    fIsMultiMoney   BOOLEAN NOT NULL DEFAULT 0,
    fversion        VARCHAR(50),
    fWhich          VARCHAR(50),
    fCompanyName    VARCHAR(50),
    fEnglishName    VARCHAR(100),
    fCompanyType    VARCHAR(50),
    fAddress        VARCHAR(50),
    fTel            VARCHAR(50),
    fPostCode       VARCHAR(50),
    fLawMan         VARCHAR(50),
    fTaxAccout      VARCHAR(50),
    fBank           VARCHAR(50),
    fBankAccount    VARCHAR(50),
    fHomePage       VARCHAR(200),
    fTaxAddRate     DECIMAL(10,2) DEFAULT 0,
    fTaxRate        DECIMAL(10,2) DEFAULT 0,
    fStatus         INTEGER,
    frows           INTEGER,                            -- line limit of a delivery note
    fsldot          INTEGER,
    fdjdot          INTEGER,
    fjedot          INTEGER,
    fXstag          VARCHAR(50),                        -- prefix of every note number
    ffax            VARCHAR(50),
    fsjxs           BOOLEAN NOT NULL DEFAULT 0,
    fEnglishAdd     VARCHAR(200),
    fMobile         VARCHAR(50),
    fLogo           BLOB,
    fReg            BLOB,
    fShortName      VARCHAR(50),
    fEmail          VARCHAR(50)
);

-- ---------------------------------------------------------------------------------------
-- Administration
-- ---------------------------------------------------------------------------------------

-- fpwd holds an argon2id hash. An empty password is hashed too, never stored as NULL.
CREATE TABLE tuser (
    fid             INTEGER PRIMARY KEY AUTOINCREMENT,
    fcode           TEXT,
    fname           TEXT,
    fpwd            TEXT DEFAULT ''
);

-- A granted function: the caption of a main-menu entry or of a catalogue group.
CREATE TABLE tuseraction (
    fid             INTEGER PRIMARY KEY AUTOINCREMENT,
    fuserid         TEXT,
    ffunctionname   TEXT,
    fobjectname     TEXT
);

-- Function catalogue: groups have PARENT_ID '0', functions the ID of their group as text.
CREATE TABLE TMENUOBJECT (
    ID              INTEGER PRIMARY KEY AUTOINCREMENT,
    PARENT_ID       TEXT,
    OBJECTCAPTION   TEXT,
    objectname      TEXT,
    TAG             INTEGER
);

CREATE TABLE tsyslog (
    id1             INTEGER PRIMARY KEY AUTOINCREMENT,
    Log_Date        DATETIME,
    User_name       TEXT,
    User_id         TEXT,
    up_name         TEXT,
    obj_name        TEXT
);

-- ---------------------------------------------------------------------------------------
-- Reports
-- ---------------------------------------------------------------------------------------

CREATE TABLE treportfile (
    fID             INTEGER PRIMARY KEY AUTOINCREMENT,
    fName           VARCHAR(10),
    fNotes          VARCHAR(200),
    fCode           TEXT,
    fReport         BLOB,
    fSign           VARCHAR(10),                        -- bill kind, '送货单'
    fType           INTEGER DEFAULT 0,
    flastdate       DATETIME,
    fClass_name     VARCHAR(50),
    Freport_sql     TEXT,
    freport_sqlwhere TEXT,
    freprot_param   VARCHAR(50),
    fisdefault      BOOLEAN NOT NULL DEFAULT 0
);

-- Scratch rows of the monthly statement. Unused slots stay NULL so they print blank.
CREATE TABLE print_yjdtemp (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    fname           TEXT,
    fdh1            TEXT,
    fdh2            TEXT,
    fdh3            TEXT,
    fdh4            TEXT,
    fje1            DOUBLE,
    fje2            DOUBLE,
    fje3            DOUBLE,
    fje4            DOUBLE
);

-- ---------------------------------------------------------------------------------------
-- Objects the windows open but whose content nothing relies on (sales orders, stores)
-- ---------------------------------------------------------------------------------------

CREATE TABLE tStorage (
    fId             INTEGER PRIMARY KEY AUTOINCREMENT,
    fCode           VARCHAR(50),
    fName           VARCHAR(50)
);

CREATE TABLE tAccountC (
    fCustomerID     INTEGER,
    fPaySum         DECIMAL(12,2) DEFAULT 0,
    fRemain         DECIMAL(12,2) DEFAULT 0
);

CREATE TABLE tSellOrder (
    fID             INTEGER PRIMARY KEY AUTOINCREMENT,
    fNO             VARCHAR(50),
    fCustomerID     INTEGER,
    fDate           DATETIME,
    fShipDate       DATETIME,
    fSubmitFlag     BOOLEAN NOT NULL DEFAULT 0,
    fCancelFlag     BOOLEAN NOT NULL DEFAULT 0,
    fFinishFlag     BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE tSellOrdersub (
    fid             INTEGER,                            -- tSellOrder.fID
    fResID          INTEGER,
    fPQty           DECIMAL(10,2) DEFAULT 0,
    fQty            DECIMAL(10,2) DEFAULT 0,
    fOutQty         DECIMAL(10,2) DEFAULT 0,
    fBackQty        DECIMAL(10,2) DEFAULT 0,
    fUnitPrice      DECIMAL(10,2) DEFAULT 0
);

CREATE VIEW vStorageManager AS
    SELECT fId AS fID, fCode, fName FROM tStorage;

-- Sales orders still open for delivery.
CREATE VIEW vSOWorking AS
    SELECT fID, fNO, fCustomerID FROM tSellOrder
    WHERE fSubmitFlag <> 0 AND fCancelFlag = 0 AND fFinishFlag = 0;

-- ---------------------------------------------------------------------------------------
-- Views
-- ---------------------------------------------------------------------------------------

-- One row per note line. Every column of both tables. A line column whose name a header
-- column already uses (id, fID, fddh) is renamed with the prefix sub_, so every output
-- name is unique and addressable without a table prefix.
CREATE VIEW view_cpfh_mx AS
    SELECT
        h.fID, h.id, h.fNO, h.fHandWorkNO, h.fSOID, h.fCustomerID, h.fkhbh, h.fkhmc,
        h.flxr, h.flxdh, h.flxdz, h.fPaySum, h.fRemain, h.fOutType, h.fOutDepot, h.fSellDep,
        h.fDate, h.fMaker, h.fSubmitFlag, h.fSubmitDate, h.fSubmitUser, h.fCancelFlag,
        h.fCancelDate, h.fCancelUser, h.fCancelNO, h.fBeCancel, h.fFinishFlag, h.fFinishDate,
        h.fFinishUser, h.fShipper, h.fseller, h.fsellercode, h.fShch, h.fwlgs, h.fwldh,
        h.fwlfy, h.fddh, h.fRemarks, h.fisprint, h.fisback, h.Fstate, h.FcostMoney,
        h.FfreightMoney, h.FdiscountRate, h.FdiscountMoney, h.Ftaxmoney, h.Fcurrentmoney,
        h.fbalancemoney, h.famountmoney, h.fpaymode, h.Fsendtype, h.fpostingflag,
        h.fpostinguser, h.fpostingdate, h.FCHECK1,
        s.id AS sub_id, s.fID AS sub_fID, s.fResID, s.fcode, s.FNAME, s.FSPEC, s.FCOLOR,
        s.FUNITS, s.fQty, s.fUnitPrice, s.fMoney, s.fPrePrice, s.fSOQty,
        s.fddh AS sub_fddh, s.fnotes
    FROM tsellout h
    JOIN tselloutsub s ON s.fID = h.fID;

-- Choices for the drop-downs of the editor and the report filters.
CREATE VIEW view_cpinfo AS
    SELECT DISTINCT fCode AS fcode, fName AS fname, fSpec AS fspec, fColor AS fcolor,
           fUnitsName AS funits
    FROM tproduct;

CREATE VIEW view_cpname AS
    SELECT DISTINCT fName AS fname FROM tproduct;

CREATE VIEW view_cpgg AS
    SELECT DISTINCT fSpec AS fspec FROM tproduct;

CREATE VIEW view_units AS
    SELECT DISTINCT fUnitsName AS funits FROM tproduct;

CREATE VIEW vProduct AS
    SELECT fID, fCode, fName, fSpec, fColor, fUnitsName, fTypeCode, fbarcode,
           fRetailPrice AS fretailprice
    FROM tproduct;

CREATE VIEW vCustomer AS
    SELECT fID AS fid, fCode, fAreaCode, fName FROM tcustomer;

-- ---------------------------------------------------------------------------------------
-- Indexes. Statements compare rtrim(column) = trimmed value, and an index on the same
-- expression lets SQLite use it (check with EXPLAIN QUERY PLAN).
-- ---------------------------------------------------------------------------------------

-- tsellout.fID is an integer: look a note up as fID = ? with a number to use this index.
CREATE INDEX ix_tsellout_fid ON tsellout (fID);
CREATE INDEX ix_tsellout_fno ON tsellout (rtrim(fNO));
CREATE INDEX ix_tsellout_fdate ON tsellout (substr(fDate, 1, 10));
CREATE INDEX ix_tsellout_fkhmc ON tsellout (rtrim(fkhmc));
CREATE INDEX ix_tsellout_fkhbh ON tsellout (rtrim(fkhbh));
CREATE INDEX ix_tselloutsub_fid ON tselloutsub (fID);

CREATE INDEX ix_tproduct_fcode ON tproduct (rtrim(fCode));
CREATE INDEX ix_tproduct_fname ON tproduct (rtrim(fName));
CREATE INDEX ix_tproduct_ftypecode ON tproduct (fTypeCode);

CREATE INDEX ix_tcustomer_fcode ON tcustomer (rtrim(fCode));
CREATE INDEX ix_tcustomer_fname ON tcustomer (rtrim(fName));

CREATE INDEX ix_tuser_fcode ON tuser (rtrim(fcode));
CREATE INDEX ix_tuseraction_user_function ON tuseraction (rtrim(fuserid), rtrim(ffunctionname));

CREATE INDEX ix_tbom_fparentid ON tBOM (fParentID);
CREATE INDEX ix_tbom_fpartid ON tBOM (fPartID);
CREATE INDEX ix_tproductimage_fproductid ON tProductImage (fProductID);
CREATE INDEX ix_trefcode_domain_no ON trefcode (domain_no);
