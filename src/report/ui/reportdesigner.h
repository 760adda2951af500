#pragma once

#include "fieldlist.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QScrollArea;
class QUndoStack;

namespace shd::report {

class DesignCanvas;
class PropertyPanel;
class ReportObject;
class ReportTemplate;

/// The report designer: a modal window over one template. Bands as strips, objects placed with
/// the mouse and the keys, a toolbar for bands, objects, alignment, clipboard and zoom, a
/// property panel, the field list of the bound data, an expression editor, page setup, preview
/// and undo/redo. Saving goes through a callback, so the caller decides where the bytes go
/// (a file, a database row). Closing with unsaved changes asks "再次确认，是否保存修改?".
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    /// Stores the bytes; false with *error when they could not be stored.
    using SaveHandler = std::function<bool(const QByteArray &bytes, QString *error)>;
    /// Shows a preview of the layout as it stands.
    using PreviewHandler = std::function<void(const QByteArray &bytes, QWidget *parent)>;

    explicit ReportDesigner(QWidget *parent = nullptr);
    ~ReportDesigner() override;

    /// Replaces the layout: empty bytes give an empty layout; bytes that are no template also
    /// give an empty layout and false with the reader's message in *error.
    bool loadTemplate(const QByteArray &bytes, QString *error = nullptr);
    /// The layout as it stands, in the template file's form.
    QByteArray templateBytes();

    void setDataSources(const QList<FieldSource> &sources);
    /// Variables offered besides Page, TotalPages, Line, Date and Title.
    void setVariables(const QStringList &names);
    void setSaveHandler(SaveHandler handler);
    void setPreviewHandler(PreviewHandler handler);

    /// Stores through the save handler; answers whether it was stored.
    bool save();
    /// Whether anything changed since loading or the last save.
    bool isModified() const;

    ReportTemplate *layout() const { return m_layout.get(); }
    QUndoStack *undoStack() const { return m_undo; }
    DesignCanvas *canvas() const { return m_canvas; }
    PropertyPanel *properties() const { return m_properties; }
    FieldList *fieldList() const { return m_fields; }
    /// Opens the expression editor on an object's text; its result is one undo step.
    void editText(ReportObject *object);
    /// Opens page setup (the page's properties, every change undoable).
    void pageSetup();
    void preview();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool confirmClose();
    void selectionChanged();
    void updateActions();
    QStringList expressionNames() const;
    QAction *addAction(const QString &name, const QString &text, const QKeySequence &key, std::function<void()> f);

    std::unique_ptr<ReportTemplate> m_layout;
    QUndoStack *m_undo;
    DesignCanvas *m_canvas;
    QScrollArea *m_scroll;
    PropertyPanel *m_properties;
    FieldList *m_fields;
    QComboBox *m_zoom;
    QList<FieldSource> m_sources;
    QStringList m_variables;
    SaveHandler m_save;
    PreviewHandler m_preview;
    QAction *m_acSave = nullptr;
    QAction *m_acPreview = nullptr;
    bool m_closing = false;
};

} // namespace shd::report
