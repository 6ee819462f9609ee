/*
 * Tests that a consumer widget gets its container from the enclosing provider scope, and that
 * several state changes in one turn cause a single deferred rebuild. They also check that a watch
 * scope can destroy itself during its own rebuild without leaving pending work.
 */
#include <tk/state.h>

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

inline const auto titleProvider = tk::StateProvider<QString>([](tk::Ref &) { return QStringLiteral("first"); });
inline const auto storeProvider = tk::Provider<QString>([](tk::Ref &) { return QStringLiteral("unopened"); });

class TitleView : public tk::ConsumerWidget {
public:
    explicit TitleView(QWidget *parent = nullptr) : ConsumerWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_label = new QLabel(this));
        // The constructor performs the first build, so builds is already 1 before any state
        // change.
        rebuild();
    }
    QLabel *m_label;
    int builds = 0;

protected:
    void build() override
    {
        ++builds;
        // The title is watched and the store is only read; the label joins them with a slash, such
        // as "first/" followed by the override value.
        m_label->setText(ref().watch(titleProvider) + QLatin1Char('/') + ref().read(storeProvider));
    }
};

} // namespace

class TestConsumerWidget : public QObject {
    Q_OBJECT
private slots:
    void rebuildsOncePerTurnFromTheScopeAbove()
    {
        auto *root = new tk::ProviderScope({storeProvider.overrideWithValue(QStringLiteral("QuorvinBox"))});
        auto *view = new TitleView; // built without a parent: finds the root scope
        root->setChild(view);
        QCOMPARE(view->m_label->text(), QStringLiteral("first/QuorvinBox"));
        QCOMPARE(tk::ProviderScope::containerFor(view), &root->container());

        // The two setState calls below happen in one turn, so the build count stays at 1 until the
        // event loop runs, and a single rebuild then shows "third".
        auto title = root->container().read(titleProvider.notifier());
        title->setState(QStringLiteral("second"));
        title->setState(QStringLiteral("third"));
        QCOMPARE(view->builds, 1); // not inside setState
        QTRY_COMPARE(view->m_label->text(), QStringLiteral("third/QuorvinBox"));
        // Draining the events again shows that no second rebuild is still queued.
        QCoreApplication::processEvents();
        QCOMPARE(view->builds, 2);

        delete root; // the view goes first, then the state
        QVERIFY(!title->mounted());
        QCOMPARE(tk::ProviderScope::containerFor(nullptr), nullptr);
    }

    void scopeMayCloseItsScreenWhileRebuilding()
    {
        tk::ProviderContainer c;
        std::unique_ptr<tk::WatchScope> scope;
        // The callback resets the unique_ptr that owns the scope while that scope is running.
        scope = std::make_unique<tk::WatchScope>(c, [&] {
            if (scope->watch(titleProvider) == QLatin1String("closing"))
                scope.reset();
        });
        // The first rebuild sees "first", which registers the watch without closing the scope.
        scope->rebuild();
        c.read(titleProvider.notifier())->setState(QStringLiteral("closing"));
        c.flush();
        QVERIFY(!scope);
        QVERIFY(!c.hasPendingWork());
    }
};

QTEST_MAIN(TestConsumerWidget)
#include "tst_consumer_widget.moc"
