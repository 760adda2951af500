/*
 * Builds the two data modules that hold the program's shared datasets. Each dataset is made on the
 * given Database and parented to its module, so it is deleted along with the module. Each
 * constructor registers its module as the one instance() answers. A destructor clears that entry
 * only when its module is still the registered one, so destroying an older module never drops a
 * newer one.
 */
#include "datamodules.h"

using namespace Qt::StringLiterals;

namespace shd {

namespace {
TDM *g_dm = nullptr;
TdmClient *g_client = nullptr;

// The object name is what windows look a dataset up by; an empty statement is left for the caller
// to set before use.
Dataset *makeDataset(Database &db, QObject *owner, const char *name, const QString &sql)
{
    auto *ds = new Dataset(&db, owner);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setSql(sql);
    return ds;
}
} // namespace

TDM::TDM(Database &db, QObject *parent)
    : QObject(parent)
    , ADOCon(db)
    , LogData(makeDataset(db, this, "LogData", u"select * from tsyslog  where id1=0"_s))
    , QCompanyInfo(makeDataset(db, this, "QCompanyInfo", u"Select * from tCompanyInfo"_s))
    , Qdepartment(makeDataset(db, this, "Qdepartment", u"select fcode,fname,fnotes from Tseller order by fname"_s))
    , client(makeDataset(db, this, "client", QString()))
    , ADOLook(makeDataset(db, this, "ADOLook", QString()))
    , ADOQuery2(makeDataset(db, this, "ADOQuery2", QString()))
{
    setObjectName(u"DM"_s);
    g_dm = this;
}

TDM::~TDM()
{
    if (g_dm == this)
        g_dm = nullptr;
}

TDM *TDM::instance() { return g_dm; }

TdmClient::TdmClient(Database &db, QObject *parent)
    : QObject(parent)
    , adocnClothing(db)
    , QCompanyInfo(makeDataset(db, this, "QCompanyInfo", u"Select * from tCompanyInfo"_s))
{
    setObjectName(u"dmClient"_s);
    g_client = this;
}

TdmClient::~TdmClient()
{
    if (g_client == this)
        g_client = nullptr;
}

TdmClient *TdmClient::instance() { return g_client; }

} // namespace shd
