#include "features/events/events_grid_view.h"

#include "utils/color_constant.h"
#include "widget/kit_context.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace {

// A slim grey handle on the page, without arrows or groove: it is repainted at every scroll step,
// so it draws one rounded bar and nothing else.
class SlimScrollBar : public QScrollBar {
public:
    static constexpr int kWidth = 12;
    static constexpr double kHandle = 6;
    static constexpr double kInset = 2;

    explicit SlimScrollBar(int singleStep) : QScrollBar(Qt::Vertical)
    {
        setSingleStep(singleStep);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QSize sizeHint() const override { return {kWidth, QScrollBar::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        if (slider.isEmpty())
            return;
        QColor handle = ColorConstant::greyQuorvin();
        handle.setAlphaF(isSliderDown() ? 0.9f : 0.6f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(handle);
        const QRectF bar((width() - kHandle) / 2, slider.top() + kInset, kHandle, slider.height() - 2 * kInset);
        painter.drawRoundedRect(bar, kHandle / 2, kHandle / 2);
    }
};

} // namespace

EventsGridView::EventsGridView(QWidget *parent) : tk::LazyGridView(parent)
{
    setVerticalScrollBar(new SlimScrollBar(verticalScrollBar()->singleStep()));
    setColumnCount(kColumns);
    setSpacing(kSpacing, kSpacing);
    setAspectRatio(1);
    setBackgroundColor(kit::theme(this).scaffoldBackgroundColor);
    kit::onThemeChanged(this, [this] { setBackgroundColor(kit::theme(this).scaffoldBackgroundColor); });
}
