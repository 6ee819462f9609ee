#pragma once

#include <tk/state.h>

#include <QWidget>

#include <memory>

namespace tk {
class Shell;
}

class MyApp;

// Builds and keeps the application shell of MyApp; rebuilt whenever the theme mode changes.
class MyAppState {
public:
    explicit MyAppState(MyApp &app);

    tk::Shell *shell() const { return _shell; }

private:
    void build();

    MyApp &_app;
    tk::Shell *_shell = nullptr;
    tk::WatchScope _scope;
};

// The root view: the application shell with its routes, themes and translations.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(tk::ProviderContainer &container, QWidget *parent = nullptr);
    ~MyApp() override;

    tk::ProviderContainer &container() const { return _container; }
    tk::Shell *shell() const { return _state->shell(); }

private:
    tk::ProviderContainer &_container;
    std::unique_ptr<MyAppState> _state;
};
