/*
 * Builds the notice's centred column and fills its text from the translation key; rebuild looks
 * the key up again, so the text follows the current translation each time it runs.
 */
#include "features/events/events_notice.h"

#include "core/widgets/lottie_view.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <tk/views/layout.h>

EventsNotice::EventsNotice(const QString &animation, const QString &textKey, QWidget *parent)
    : QWidget(parent), m_textKey(textKey), m_text(new CustomText({}, Qt::AlignCenter))
{
    // The ':' prefix makes the animation name a Qt resource path.
    auto *robot = new LottieView(QLatin1Char(':') + animation, {kAnimationSide, kAnimationSide});
    robot->setObjectName(animation);
    setLayout(tk::column({
        tk::stretch(),
        tk::centered(robot),
        tk::gap(kGap),
        m_text,
        tk::stretch(),
    }));
    rebuild();
}

void EventsNotice::rebuild()
{
    m_text->setText(kit::translate(this, m_textKey));
}
