#pragma once

#include <tk/views/pressable.h>

#include <functional>

// A checkbox that shows `value` and, on a tap on it or around it (or Enter or Space once it has
// the focus from Tab), calls `onChanged` with the opposite. It never changes what it shows by
// itself: the caller sets the new value.
class CustomCheckbox : public tk::Pressable {
    Q_OBJECT
public:
    static constexpr int kBox = 18;
    static constexpr int kTapArea = 24;

    CustomCheckbox(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    QSize sizeHint() const override { return {kTapArea, kTapArea}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _buildCheckboxWidget(QPainter &painter) const;
    void tap();

    bool m_value;
    std::function<void(bool)> m_onChanged;
};
