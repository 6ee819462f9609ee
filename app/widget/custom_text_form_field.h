#pragma once

#include <QWidget>

class CustomText;

// A display-only field of 380 × 55: the hint text between a prefix (at most 80 × 80) and a suffix
// (at most 55 × 55), on the theme's input fill colour. Prefix and suffix sit at the field's edges
// and bring their own margins. It takes no focus and no input; screens
// place it inside their own tap target.
class CustomTextFormField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 55;
    // The hint's distance from the border on a side without a prefix or suffix.
    static constexpr int kHintInset = 12;

    CustomTextFormField(const QString &hintText, QWidget *prefix, QWidget *suffix, QWidget *parent = nullptr);

    QString hintText() const;
    void setHintText(const QString &hintText);
    static QColor borderColor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _buildDecoration();
    CustomText *m_hint;
};
