#pragma once

// One run of the console's program as the end-to-end test drives it: Quorvin_Net started as a child process
// with the driver library preloaded (tests/e2e/driver), in a home of its own, on the offscreen
// platform. The test talks to the driver over a local socket and drives the real widgets with
// real input events; it never calls the console's code.
//
//   Console console({.home = home.path()});
//   QVERIFY2(console.start(), qPrintable(console.failure()));
//   QVERIFY(console.waitForRoute("/login_screen"));
//   QVERIFY(console.click(byName("country-selector")));
//   console.type("Italy");
//   QVERIFY(console.click(byText("Italy", "country-picker")));

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QImage>
#include <QLocalServer>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QLocalSocket;

namespace e2e {

using nlohmann::json;
using std::chrono::milliseconds;

// Which widget a command means: by object name or by the text it shows, optionally inside a
// widget of a given object name (a route's screen, a dialog's content), the n-th match (topmost
// first).
struct Select {
    json value;
    Select within(const QString &ancestor) const;
    Select nth(int index) const;
    QString describe() const { return QString::fromStdString(value.dump()); }
};
Select byName(const QString &objectName);
Select byText(const QString &text);
Select containing(const QString &text);

// One widget as the driver describes it.
struct Widget {
    json raw;
    QString className() const;
    QString name() const;
    QString text() const;
    QRect rect() const; // window coordinates
    QString route() const;
    bool covered() const;
    bool enabled() const;
    // Whether it looks pressable: enabled, and either taking the focus or showing the pointing hand.
    bool pressable() const;
};

class Console {
public:
    struct Options {
        QString home;                 // HOME of the program; XDG folders inside it
        QStringList preload;          // libraries preloaded before the driver (sanitizer runtimes)
        milliseconds startTimeout{30000};
    };

    explicit Console(Options options);
    ~Console();
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // Starts the program and waits until its driver has connected.
    bool start();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // Closes the window as a person would and waits until the program ends; true when it ended by
    // itself with status 0.
    bool quit(milliseconds timeout = milliseconds(15000));
    // Why start() or the last command failed.
    QString failure() const { return m_failure; }
    // Everything the program wrote on its standard output and error so far.
    QByteArray output() const { return m_output; }
    int exitCode() const { return m_process.exitCode(); }
    qint64 pid() const { return m_process.processId(); }

    // One command; the answer, or null (failure() says why).
    json call(json command, milliseconds timeout = milliseconds(15000));

    // Finding -------------------------------------------------------------------------------------
    std::vector<Widget> find(const Select &select);
    // The first match once one is on screen and not covered (or at all, with `uncovered` false).
    std::optional<Widget> waitFor(const Select &select, milliseconds timeout = milliseconds(10000), bool uncovered = true);
    bool waitGone(const Select &select, milliseconds timeout = milliseconds(10000));
    // Every text on screen (inside `within` when given), topmost first.
    QStringList texts(const QString &within = {});
    // Route names on the stack, bottom first (a dialog is named by its content).
    QStringList routes();
    bool waitForRoute(const QString &top, milliseconds timeout = milliseconds(10000));
    // The route on top, with everything on the stack and on screen, for failure messages.
    QString describeScreen();
    // What of the program's output tells why it ended: a sanitizer's report from its first line
    // (which says what and where), otherwise the last `last` bytes.
    QString endingOutput(qsizetype last) const;

    // Input -------------------------------------------------------------------------------------
    // Waits for the widget, then presses and releases the mouse button over it.
    bool click(const Select &select, milliseconds timeout = milliseconds(10000));
    // The same with a double click: the second click reaches what is under the pointer by then.
    bool doubleClick(const Select &select, milliseconds timeout = milliseconds(10000));
    bool drag(const Select &select, QPoint by);
    bool wheel(const Select &select, QPoint angleDelta);
    bool type(const QString &text);
    bool key(const QString &keys);
    bool paste(const QString &text);

    // What it shows and sends ---------------------------------------------------------------------
    QImage grab();
    // The simulated radio's record: {"advertisements": [...], "advertising", "current"}.
    json radio();

private:
    void readOutput();
    void readDriver();

    Options m_options;
    QProcess m_process;
    QLocalServer m_server;
    QPointer<QLocalSocket> m_socket;
    QByteArray m_output;
    QByteArray m_buffer;
    std::vector<json> m_answers;
    QString m_failure;
    int m_nextId = 1;
};

} // namespace e2e
