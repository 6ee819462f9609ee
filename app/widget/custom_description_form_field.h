#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include <optional>

class QTextDocument;

// A multi-line input field of `width` bound to `controller` (a document the caller keeps, or a
// new one owned by the field when null). It is as high as its lines (wrapped lines counted, one
// line at least, and no lower than the suffix): it grows and shrinks with the text and never
// scrolls inside. Text typed or pasted beyond `inputFormatters` characters is cut at the limit; no
// counter shows and nothing is validated here.
class CustomDescriptionFormField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultLimit = 140;

    CustomDescriptionFormField(QTextDocument *controller, const QString &hintText, double width, bool autofocus = false,
                               std::optional<int> inputFormatters = std::nullopt, bool readOnly = false,
                               QWidget *suffix = nullptr, std::optional<QSize> suffixConstraints = std::nullopt,
                               QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    QTextDocument *controller() const;
    QString text() const { return m_editor->toPlainText(); }
    int maxLength() const { return m_limit; }
    static QColor borderColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _buildDecoration();
    void enforceLimit();
    void fitHeight();

    QPlainTextEdit *m_editor;
    QWidget *m_suffix = nullptr;
    int m_limit;
    bool m_autofocus;
    bool m_focusedOnce = false;
    bool m_enforcing = false;
    QString m_accepted;
};
