#include "main.h"

#include <tk/engine.h>

#include <QLabel>

QCoro::Task<> main_()
{
    // 1. Bind to the engine that runs us.
    tk::Engine *engine = tk::Engine::current();
    if (!engine)
        co_return;
    auto *placeholder = new QLabel(QStringLiteral("/login_screen"));
    placeholder->setAlignment(Qt::AlignCenter);
    engine->setRootWidget(placeholder);
    engine->view()->window()->show();
    co_return;
}

extern "C" Q_DECL_EXPORT void tk_app_main(tk::Engine *)
{
    main_();
}
