#pragma once

#include "report/reportband.h"
#include "report/reportobject.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QUndoStack;

namespace shd::report {

class ReportTemplate;

/// The designer's drawing area: the template's bands as strips under their captions and the
/// objects on them, all in millimetres scaled by the zoom. Objects are selected by click,
/// Ctrl-click and rubber band, moved and resized with the mouse and the arrow keys on a 1 mm
/// grid (0.1 mm with Shift). Every change goes through the undo stack.
class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    enum Arrange {
        AlignLeft,
        AlignRight,
        AlignTop,
        AlignBottom,
        AlignHCenter,
        AlignVCenter,
        SameWidth,
        SameHeight,
        SameSize,
        DistributeH,
        DistributeV
    };
    Q_ENUM(Arrange)

    /// The mime type of a field dragged from the field list; its data is the text to place.
    static QString fieldMimeType();
    /// Height of a band's caption strip, mm.
    static constexpr double CaptionHeight = 5.0;

    DesignCanvas(ReportTemplate *layout, QUndoStack *undo, QWidget *parent = nullptr);
    ~DesignCanvas() override;

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    QList<ReportObject *> selectedObjects() const;
    /// The band that new objects go to: the selected band, else the band of the first selected
    /// object, else the first data band, else the first band.
    ReportBand *currentBand() const;
    ReportBand *selectedBand() const { return m_band; }
    void selectObjects(const QList<ReportObject *> &objects);
    void selectBand(ReportBand *band);
    void clearSelection();

    /// Adds an object of this kind to `band` (the current band when null) at `pos` (mm in the
    /// band); answers it, or null when there is no band.
    ReportObject *addObject(ReportObject::Kind kind, ReportBand *band = nullptr, const QPointF &pos = {2, 1},
                            const QString &text = {});
    /// Adds a band of this type in its place among the others.
    ReportBand *addBand(ReportBand::Type type);
    void moveSelection(double dx, double dy, int mergeKey = -1);
    void resizeSelection(double dw, double dh, int mergeKey = -1);
    void deleteSelection();
    void copySelection();
    void cutSelection();
    void paste();
    bool canPaste() const;
    void arrange(Arrange how);

    /// A band's body in the canvas, mm (the caption strip above it not included).
    QRectF bandRect(const ReportBand *band) const;
    /// An object's place in the canvas, mm.
    QRectF objectRect(const ReportObject *object) const;
    QPointF toPixels(const QPointF &mm) const;
    QPointF toMillimetres(const QPointF &px) const;

    QSize sizeHint() const override;

    /// A band's caption in the designer ("主数据：明细").
    static QString bandCaption(const ReportBand *band);
    static QString bandTypeCaption(ReportBand::Type type);
    /// A copy of the object with every property (not its place in a band).
    static ReportObject *cloneObject(const ReportObject *object);

Q_SIGNALS:
    void selectionChanged();
    /// A text or barcode object was double-clicked.
    void editTextRequested(shd::report::ReportObject *object);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Drag { None, Move, Resize, Rubber };
    double scale() const;
    double contentWidth() const;
    ReportObject *objectAt(const QPointF &mm) const;
    ReportBand *bandAt(const QPointF &mm, bool *onCaption = nullptr) const;
    bool onResizeHandle(const QPointF &px, ReportObject **which) const;
    void paintObject(QPainter &p, const ReportObject *o, const QRectF &r) const;
    QString uniqueName(ReportObject::Kind kind) const;
    void modelChanged();
    void dropFromSelection(QObject *gone);

    ReportTemplate *m_layout;
    QUndoStack *m_undo;
    double m_zoom = 1.0;
    QList<QPointer<ReportObject>> m_selection;
    QPointer<ReportBand> m_band;

    Drag m_drag = Drag::None;
    QPointF m_pressMm;
    QPointF m_dragDelta; ///< mm, while moving or resizing
    QPointer<ReportObject> m_anchor;
    QRectF m_rubber;     ///< px
    QList<QPointer<ReportObject>> m_rubberStart;

    static std::vector<std::unique_ptr<ReportObject>> s_clipboard;
};

} // namespace shd::report
