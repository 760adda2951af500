#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace shd {

class Database;

/// A realistic demo business written into an empty database, for trying the reports and for
/// the benchmarks: regions and customers, product types and products with units and prices,
/// salesmen, vehicles, and delivery notes over several years in every state (未打印, 已打印,
/// 已签回, audited, voided) with their lines and the customers' prices.
///
/// What is written keeps the rules of a save: note numbers are the company tag, year, month and
/// the month's counter (the counters and the internal id carry on after the last note), hand
/// numbers are the customer's full name, yyMM and the customer's count in the month, a line's
/// amount is round(qty × price, 2) and a note's total the sum of its lines, and the customers'
/// prices are the last price each paid. Old data has its blemishes: some names are stored with
/// trailing blanks, many notes have no vehicle, order number or salesman, a few products no type.
///
/// Rows go in with multi-row inserts inside large transactions; the same seed gives the same
/// business.
class DemoBusiness
{
public:
    struct Options
    {
        int notes = 20000;
        int years = 3;
        quint32 seed = 1;
        QDate lastDay = QDate::currentDate(); ///< the newest notes' day
    };

    explicit DemoBusiness(Database &db);

    /// Fills the database. False with *error; *refused is set when the database already holds
    /// delivery notes or demo master data (nothing is written then). `progress` is called now
    /// and then with the notes written so far.
    bool fill(const Options &options, const std::function<void(qint64 notesDone, qint64 notesTotal)> &progress,
              QString *error, bool *refused);

    qint64 notesWritten() const { return m_notes; }
    qint64 linesWritten() const { return m_lines; }
    int customersWritten() const { return m_customers; }
    int productsWritten() const { return m_products; }

private:
    Database &m_db;
    qint64 m_notes = 0;
    qint64 m_lines = 0;
    int m_customers = 0;
    int m_products = 0;
};

} // namespace shd
