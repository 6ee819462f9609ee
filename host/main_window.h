#pragma once

#include <tk/engine.h>

#include <QMainWindow>

// The one window of the console. Its initial frame and title come from main_window.ui; once the
// interface is loaded it installs the engine's view controller and registers the plugins.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        bool runEngine = true;   // tests may hold the engine back
        QString libraryPath;     // empty: by convention
        // How a start-up failure is shown before the program ends.
        tk::ViewController::FailureNotice failureNotice = tk::ViewController::FailureNotice::Automatic;
    };
    explicit MainWindow(QWidget *parent = nullptr);
    explicit MainWindow(Options options, QWidget *parent = nullptr);
    ~MainWindow() override;

    tk::ViewController *viewController() const { return m_viewController; }

private:
    void awakeFromNib(const Options &options);

    tk::ViewController *m_viewController = nullptr;
};
