/*
 * Smoke test running each provider kind once against one container: a derived provider, a notifier
 * holder, a state provider and a debounced future family, with a manual clock so the debounce ends
 * only when the test advances time.
 */
#include <tk/state.h>
#include <tk/clock.h>
#include <QTest>
struct Ctr : tk::StateNotifier<int> { Ctr() : StateNotifier(0) {} void inc() { setState(state() + 1); } };
inline const auto numberProvider = tk::Provider<int>([](tk::Ref &) { return 41; });
inline const auto plusOne = tk::Provider<int>([](tk::Ref &ref) { return ref.watch(numberProvider) + 1; });
inline const auto ctr = tk::StateNotifierProvider<Ctr>([](tk::Ref &) { return std::make_shared<Ctr>(); });
inline const auto theme = tk::StateProvider<int>([](tk::Ref &) { return 1; });
inline const auto fut = tk::FutureProvider<int>::family<int>([](tk::Ref &ref, int x) -> QCoro::Task<int> { co_await ref.debounce(); co_return x * 2; });
class S : public QObject { Q_OBJECT private slots: void t() {
  tk::ManualClock clock; tk::ScopedClock sc(clock);
  tk::ProviderContainer c;
  QCOMPARE(c.read(plusOne), 42);
  c.read(ctr.notifier())->inc();
  QCOMPARE(c.read(ctr), 1);
  c.read(theme.notifier())->setState(2);
  QCOMPARE(c.read(theme), 2);
  int builds = 0;
  tk::WatchScope scope(c, [&] { ++builds; scope.watch(ctr); scope.watch(fut(3)); });
  scope.rebuild();
  QVERIFY(c.read(fut(3)).isLoading());
  // Advancing 500 ms ends the debounce, so fut(3) completes with 3*2 = 6; the flush then rebuilds
  // the scope once for the new value, giving two builds.
  clock.advance(std::chrono::milliseconds(500));
  QCOMPARE(*c.read(fut(3)).valueOrNull(), 6);
  c.flush();
  QCOMPARE(builds, 2);
} };
QTEST_MAIN(S)
#include "tst_state_smoke.moc"
