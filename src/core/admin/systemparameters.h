#pragma once

#include "data/database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace shd {

/// The system parameters: rows of trefcode in the domain "系统参数". Check boxes are stored under
/// their code (100 … 148) with "True"/"False"; the labels of the choice lists, input fields and
/// remark texts follow them (149 … 177). The parameter window shows and saves them all; the
/// delivery-note editor reads options 127 … 134.
class SystemParameters
{
public:
    static const QString kDomain; ///< "系统参数"
    /// 送货单只可输入 N 行: the company's line limit (tCompanyInfo.frows), loaded from and saved there.
    static constexpr int kLineLimit = 161;

    struct CheckBox
    {
        int code;
        QString caption; ///< exactly as stored, trailing blanks included
    };
    enum LabelKind {
        Choice,      ///< a choice list beside it (parent_id "1")
        Input,       ///< an input field beside it (parent_id "2")
        UnitWord,    ///< a word after an input field ("行", "天"), caption only
        RemarkNote,  ///< the delivery-note remark (parent_id "3")
        RemarkStatement, ///< the statement remark (parent_id "4")
        RemarkColour,    ///< the colour-copy remark (parent_id "5")
        Spacer,      ///< an empty label, caption only
    };
    struct Label
    {
        int id;
        QString caption;
        LabelKind kind;
        QStringList choices;   ///< the entries of a choice list
        QString defaultValue;  ///< of an input field or choice list: what the program does without it
        QString sample;        ///< the sample text beside a remark
    };

    /// Every check box in window order (codes 100 … 148).
    static const QList<CheckBox> &checkBoxes();
    /// Every label in window order (ids 149 … 177).
    static const QList<Label> &labels();

    /// What the window shows: ticks by code, the printer chosen with 146, the text of each
    /// choice list or input field by its label's id, and the three remarks by kind.
    struct Values
    {
        QHash<int, bool> checked;
        QString printer;
        QHash<int, QString> texts;
        QHash<int, QString> remarks; ///< LabelKind RemarkNote/RemarkStatement/RemarkColour → text
    };
    /// The defaults, which describe what the program does on an untouched database: the eight
    /// "显示…" boxes ticked, every other box unticked, each list at its default entry, the input
    /// fields' defaults, empty remarks.
    static Values defaults();

    explicit SystemParameters(Database &db);

    /// Reads the stored values over `into`: a check box or label is found by its trimmed caption;
    /// what has no row keeps its value in `into`.
    bool load(Values *into, DbError *error) const;
    /// Replaces the whole domain by the 78 rows of `values`, in one transaction: on any failure
    /// the rows stored before stay as they were.
    bool save(const Values &values, DbError *error);

    /// The stored mid_value of an option (its code in high_value, within the domain), null when
    /// there is no row. When several rows match, the first stored one decides.
    static QVariant option(Database &db, int code);
    /// The boxes that change nothing in this version (their tooltip says 本版本未使用).
    static bool unused(int code);
    /// An editor field group shows unless its option reads "False".
    static bool showsField(Database &db, int code);

private:
    Database &m_db;
};

} // namespace shd
