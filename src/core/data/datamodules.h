#pragma once

#include "database.h"
#include "dataset.h"

#include <QObject>

namespace shd {

/// The shared datasets the windows reach by name. Both modules work on the one connection of
/// the program (the embedded database needs no second one); the names stay as the windows know them.
class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(Database &db, QObject *parent = nullptr);
    ~TDM() override;

    /// The instance the program created, or nullptr.
    static TDM *instance();

    Database &ADOCon;
    Dataset *LogData;      ///< appending log rows
    Dataset *QCompanyInfo; ///< the company record, all columns
    Dataset *Qdepartment;  ///< salesmen by name
    Dataset *client;       ///< statement replaced before every use
    Dataset *ADOLook;      ///< report data of the report windows
    Dataset *ADOQuery2;
};

class TdmClient : public QObject
{
    Q_OBJECT
public:
    explicit TdmClient(Database &db, QObject *parent = nullptr);
    ~TdmClient() override;

    static TdmClient *instance();

    Database &adocnClothing; ///< carries the transactions of saves
    Dataset *QCompanyInfo;   ///< the company record for printing, statements and summaries
};

} // namespace shd
