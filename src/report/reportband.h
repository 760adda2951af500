#pragma once

#include "reportobject.h"
#include "xmlnode.h"

#include <QObject>
#include <QVector>

namespace shd::report {

/// A horizontal strip of the report: printed once, on every page, or once per data row.
class ReportBand : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id WRITE setId NOTIFY changed)
    Q_PROPERTY(Type type READ type WRITE setType NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(QString dataset READ dataset WRITE setDataset NOTIFY changed)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch NOTIFY changed)
    Q_PROPERTY(bool keepTogether READ keepTogether WRITE setKeepTogether NOTIFY changed)
    Q_PROPERTY(bool printOnFirstPage READ printOnFirstPage WRITE setPrintOnFirstPage NOTIFY changed)
    Q_PROPERTY(bool printOnLastPage READ printOnLastPage WRITE setPrintOnLastPage NOTIFY changed)
    Q_PROPERTY(QString groupExpression READ groupExpression WRITE setGroupExpression NOTIFY changed)
    Q_PROPERTY(int padRows READ padRows WRITE setPadRows NOTIFY changed)
public:
    enum Type {
        ReportTitle,
        PageHeader,
        ColumnHeader,
        GroupHeader,
        MasterData,
        GroupFooter,
        ColumnFooter,
        ReportSummary,
        PageFooter
    };
    Q_ENUM(Type)

    explicit ReportBand(Type type = MasterData, QObject *parent = nullptr);

    /// The band type's name in the file ("masterData"); empty for none.
    static QString typeName(Type t);
    static bool typeFromName(const QString &name, Type *t);

    int id() const { return m_id; }
    void setId(int v) { set(m_id, v); }
    Type type() const { return m_type; }
    void setType(Type v) { set(m_type, v); }
    QString name() const { return m_name; }
    void setName(const QString &v) { set(m_name, v); }
    double height() const { return m_height; } ///< mm
    void setHeight(double v) { set(m_height, v); }
    /// The data source a master-data band prints once per row.
    QString dataset() const { return m_dataset; }
    void setDataset(const QString &v) { set(m_dataset, v); }
    /// Grows to the height of its stretching texts.
    bool stretch() const { return m_stretch; }
    void setStretch(bool v) { set(m_stretch, v); }
    /// A group header stays on the page of the group's first row.
    bool keepTogether() const { return m_keepTogether; }
    void setKeepTogether(bool v) { set(m_keepTogether, v); }
    bool printOnFirstPage() const { return m_printOnFirstPage; }
    void setPrintOnFirstPage(bool v) { set(m_printOnFirstPage, v); }
    bool printOnLastPage() const { return m_printOnLastPage; }
    void setPrintOnLastPage(bool v) { set(m_printOnLastPage, v); }
    /// A group band starts a new group whenever this expression's value changes.
    QString groupExpression() const { return m_groupExpression; }
    void setGroupExpression(const QString &v) { set(m_groupExpression, v); }
    /// A master-data band filled up with blank rows to this many rows (0: as many as the data has).
    int padRows() const { return m_padRows; }
    void setPadRows(int v) { set(m_padRows, v); }

    const QVector<ReportObject *> &objects() const { return m_objects; }
    /// Takes ownership; answers the object.
    ReportObject *addObject(ReportObject *object, int index = -1);
    /// Removes and hands the object back to the caller (for undo); nullptr when not here.
    ReportObject *takeObject(ReportObject *object);
    ReportObject *findObject(const QString &name) const;

    XmlAttributes unknownAttributes;
    QList<XmlNode> unknownChildren;

Q_SIGNALS:
    void changed();
    void objectAdded(shd::report::ReportObject *object);
    void objectRemoved(shd::report::ReportObject *object);

private:
    template<typename T>
    void set(T &member, const T &v)
    {
        if (member == v)
            return;
        member = v;
        Q_EMIT changed();
    }

    int m_id = 0;
    Type m_type;
    QString m_name;
    double m_height = 8;
    QString m_dataset;
    bool m_stretch = false;
    bool m_keepTogether = false;
    bool m_printOnFirstPage = true;
    bool m_printOnLastPage = true;
    QString m_groupExpression;
    int m_padRows = 0;
    QVector<ReportObject *> m_objects;
};

} // namespace shd::report
