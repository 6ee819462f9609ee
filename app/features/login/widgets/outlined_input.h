#pragma once

#include <QLineEdit>
#include <QWidget>

// A one-line input in the box the login fields share: filled with the theme's input fill colour,
// an outline 1 wide with radius 12 in the fields' outline colour, and an optional leading element
// before the text. The text is 16 high in the theme's body colour.
class OutlinedInput : public QWidget {
    Q_OBJECT
public:
    // The hint in the gold of the phone field, or in the theme's hint style (labelMedium).
    enum class Hint { Gold, Theme };

    OutlinedInput(QWidget *leading, QSize size, Hint hint, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _buildDecoration();

    QLineEdit *_edit;
    Hint _hint;
};
