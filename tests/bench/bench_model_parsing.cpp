// Parses a 1,000-event page and a 1,000-member page and sets the time beside a plain
// nlohmann::json parse of the same text (the floor). Prints one line per page.

#include "core/models/paginated_events_model.h"
#include "features/event/models/paginated_event_member.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The pagination block for a single page that holds every row: page 1 of 1, rows 1 to total, total
// per page.
Json meta(int total)
{
    return {{"current_page", 1}, {"from", 1}, {"last_page", 1}, {"path", "http://127.0.0.1:8686/v1/events/admin"},
            {"per_page", total}, {"to", total}, {"total", total}};
}

// The id appears both in the record and in its URL, so every media entry of a page is distinct
// text.
Json media(int id, const char *collection)
{
    return {{"id", id},
            {"model_type", "App\\Models\\Event"},
            {"collection_name", collection},
            {"name", "photo"},
            {"file_name", "photo.jpg"},
            {"mime_type", "image/jpeg"},
            {"size", 183213},
            {"order_column", 1},
            {"original_url", "http://127.0.0.1:8686/storage/" + std::to_string(id) + "/photo.jpg"},
            {"preview_url", ""}};
}

// A different day for every row, so that no date is read twice.
std::string day(int i)
{
    // addDays handles month and year rollover, and toString gives the ISO yyyy-MM-dd form that the
    // models read.
    return QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate).toStdString();
}

// Built once per report, outside every timed run. The text is the same for all four measurements
// of a page.
std::string eventsPage(int rows)
{
    Json data = Json::array();
    for (int i = 0; i < rows; ++i) {
        // Values change with i so the parser meets varied text. Status cycles 0, 2, 4; is_reserved
        // is an integer and show_score a bool; each row carries three media entries.
        data.push_back({{"id", 1000 + i},
                        {"uuid", "9b2f0c4e-5d1a-4c7b-8e2f-" + std::to_string(100000000000 + i)},
                        {"name", "Event number " + std::to_string(i)},
                        {"description", "An evening of music and meetings in the old town square."},
                        {"status", (i % 3) * 2},
                        {"address", "Via Giuseppe Garibaldi " + std::to_string(i) + ", 10122 Torino TO"},
                        {"lat", "45.07" + std::to_string(i % 97)},
                        {"lng", "7.68" + std::to_string(i % 89)},
                        {"start_date", day(i)},
                        {"end_date", day(i + 2)},
                        {"start_time", "18:30:00"},
                        {"end_time", "23:30:00"},
                        {"likes", i * 3},
                        {"show_score", i % 2 == 0},
                        {"subscribers_count", i * 7},
                        {"max_subscribers", 500},
                        {"score", "4.5"},
                        {"icon_id", i % 12},
                        {"is_reserved", i % 2},
                        {"is_renewable", 0},
                        {"is_admin", true},
                        {"distance", 1.25 + i},
                        {"created_at", "2026-01-10T09:12:44.000000Z"},
                        {"updated_at", "2026-01-11T10:00:00.000000Z"},
                        {"users", Json::array({{{"id", i}, {"status", 1}}})},
                        {"media", Json::array({media(3 * i, "custom_icon"), media(3 * i + 1, "banners"),
                                               media(3 * i + 2, "banners")})},
                        {"checks_count", i % 50}});
    }
    // dump() with no indent gives compact single-line JSON.
    return Json{{"data", data}, {"meta", meta(rows)}}.dump();
}

// Each member has one profile picture. Gender cycles through five values, and every tenth member
// is suspended.
std::string membersPage(int rows)
{
    Json data = Json::array();
    for (int i = 0; i < rows; ++i) {
        data.push_back({{"id", 5000 + i},
                        {"username", "member" + std::to_string(i)},
                        {"name", "Name" + std::to_string(i)},
                        {"surname", "Surname" + std::to_string(i)},
                        {"gender", i % 5},
                        {"birth_day", day(i)},
                        {"created_at", day(i) + "T12:00:00.000000Z"},
                        {"is_suspended", i % 10 == 0},
                        {"media", Json::array({media(9000 + i, "profile_picture")})}});
    }
    return Json{{"data", data}, {"meta", meta(rows)}}.dump();
}

// Processor time of this thread, so that other load on a shared machine counts less.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds become milliseconds: tv_sec 2 with tv_nsec 500000 gives 2000.5 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the work `runs` times and returns the middle time after sorting. With 101 runs that is
// index 50, the true median; with an even count it is the upper of the two middle values.
template <typename Work>
double medianMs(Work work, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuMs();
        work();
        times.push_back(cpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Times four stages of the same text: the plain nlohmann parse (the floor), decodeJson alone,
// Page::fromJson on text decoded beforehand, and both together. The ratio is total over floor, so
// a total of 12 ms on a 4 ms floor prints 3.00.
template <typename Page>
void report(const char *label, const std::string &text, int runs)
{
    // Adds up the rows from every run so each result is used. The check at the end prints a note
    // if the total stays zero.
    qsizetype rows = 0;
    const double floor = medianMs([&] { rows += qsizetype(Json::parse(text).size()); }, runs);
    const double decode = medianMs([&] { rows += qsizetype(decodeJson(text).size()); }, runs);
    // Decoded once, outside timing, so modelOnly measures fromJson alone.
    const Json decoded = decodeJson(text);
    const double modelOnly = medianMs([&] { rows += Page::fromJson(decoded).data().size(); }, runs);
    const double total = medianMs([&] { rows += Page::fromJson(decodeJson(text)).data().size(); }, runs);
    std::printf("%-12s %6.1f KiB  floor %7.3f ms  decode %7.3f ms  model %7.3f ms  decode+model %7.3f ms  ratio %.2f\n",
                label, double(text.size()) / 1024.0, floor, decode, modelOnly, total, total / floor);
    if (rows == 0)
        std::printf("(nothing parsed)\n");
}

} // namespace

int main(int argc, char **argv)
{
    // The first argument sets the run count, defaulting to 101. A non-number reads as 0 and is
    // raised to 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
    report<PaginatedResponseEvents>("events page", eventsPage(1000), runs);
    report<PaginatedResponseEventMember>("members page", membersPage(1000), runs);
    return 0;
}
