/*
 * Keeps every scene that QRV_SCENE registers during static initialisation in one function-local
 * vector, and hands out copies sorted by name, leaving the registry itself unsorted.
 */
#include "scene.h"

#include <algorithm>

namespace screenshots {

namespace {
std::vector<Scene> &registry()
{
    static std::vector<Scene> all;
    return all;
}
} // namespace

bool addScene(Scene scene)
{
    registry().push_back(std::move(scene));
    return true;
}

std::vector<Scene> scenes()
{
    std::vector<Scene> sorted = registry();
    std::sort(sorted.begin(), sorted.end(), [](const Scene &a, const Scene &b) { return a.name < b.name; });
    return sorted;
}

} // namespace screenshots
