// A minimal application library: its entry routine installs a labelled root view.
#include <tk/engine.h>

#include <QLabel>

extern "C" Q_DECL_EXPORT void tk_app_main(tk::Engine *engine)
{
    auto *label = new QLabel(QStringLiteral("stub application"));
    label->setObjectName(QStringLiteral("stubRoot"));
    engine->setRootWidget(label);
}
