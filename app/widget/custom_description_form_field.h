#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include <optional>

class QTextDocument;

// A multi-line input field of `width` bound to `controller` (a document the caller keeps, or a
// new one owned by the field when null). Text typed or pasted beyond `inputFormatters` characters
// is cut at the limit; no counter shows and nothing is validated here.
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

private:
    void _buildDecoration();
    void enforceLimit();

    QPlainTextEdit *m_editor;
    int m_limit;
    bool m_autofocus;
    bool m_focusedOnce = false;
    bool m_enforcing = false;
    QString m_accepted;
};
