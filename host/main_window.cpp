#include "main_window.h"

#include "generated_plugin_registrant.h"
#include "ui_main_window.h"

#include <tk/engine.h>

MainWindow::MainWindow(QWidget *parent) : MainWindow(Options{}, parent) {}

MainWindow::MainWindow(Options options, QWidget *parent) : QMainWindow(parent)
{
    Ui::MainWindow ui;
    ui.setupUi(this);
    awakeFromNib(options);
}

MainWindow::~MainWindow() = default;

void MainWindow::awakeFromNib(const Options &options)
{
    // 1. The view controller, with the engine that will load the application.
    tk::ViewController::Options engineOptions;
    engineOptions.runAutomatically = options.runEngine;
    engineOptions.libraryPath = options.libraryPath;
    engineOptions.failureNotice = options.failureNotice;
    m_viewController = new tk::ViewController(engineOptions);
    // 2.–4. Installing the view must not move or resize the window.
    const QRect frame = geometry();
    delete centralWidget();
    setCentralWidget(m_viewController);
    setGeometry(frame);
    // 5. The plugins.
    registerPlugins(m_viewController);
}
