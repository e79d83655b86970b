#include "ai/route.h"

#include <cstring>

namespace {

struct HeapItem {
    int cost;
    int cell;  // tx * kTilesY + ty
};

// A binary heap over a fixed array: no allocation while thinking.
struct Heap {
    static constexpr int kCapacity = kTilesX * kTilesY * 8 + 1;
    HeapItem items[kCapacity];
    int count = 0;

    void push(HeapItem item) {
        if (count >= kCapacity) return;
        int i = count++;
        while (i > 0) {
            const int parent = (i - 1) / 2;
            if (items[parent].cost <= item.cost) break;
            items[i] = items[parent];
            i = parent;
        }
        items[i] = item;
    }

    HeapItem pop() {
        const HeapItem top = items[0];
        const HeapItem last = items[--count];
        int i = 0;
        for (;;) {
            int child = 2 * i + 1;
            if (child >= count) break;
            if (child + 1 < count && items[child + 1].cost < items[child].cost) ++child;
            if (items[child].cost >= last.cost) break;
            items[i] = items[child];
            i = child;
        }
        items[i] = last;
        return top;
    }
};

Heap heap;  // the search's working space, reused by every search

bool inside(int tx, int ty) { return tx >= 0 && tx < kTilesX && ty >= 0 && ty < kTilesY; }

bool open(const App* app, int tx, int ty) { return inside(tx, ty) && app->obstacleGrid[tx][ty] == 0; }

// Whether a step from (x, y) by (dx, dy) may be taken: the target is open and a
// diagonal does not cut a blocked corner.
bool stepAllowed(const App* app, int x, int y, int dx, int dy) {
    if (!open(app, x + dx, y + dy)) return false;
    if (dx != 0 && dy != 0) return open(app, x + dx, y) && open(app, x, y + dy);
    return true;
}

constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

}  // namespace

void routeFill(const App* app, const RouteCosts* extra, int goalX, int goalY, RouteField* field) {
    for (auto& column : field->dist)
        for (int& d : column) d = kRouteUnreachable;
    field->goalX = goalX;
    field->goalY = goalY;
    if (!inside(goalX, goalY)) return;
    heap.count = 0;
    field->dist[goalX][goalY] = 0;
    heap.push({0, goalX * kTilesY + goalY});
    // Searched from the goal outward; steps are symmetric, so a tile's cost is
    // what it takes to walk from it to the goal.
    while (heap.count > 0) {
        const HeapItem item = heap.pop();
        const int x = item.cell / kTilesY, y = item.cell % kTilesY;
        if (item.cost > field->dist[x][y]) continue;
        for (const auto& s : kSteps) {
            if (!stepAllowed(app, x, y, s[0], s[1])) continue;
            const int nx = x + s[0], ny = y + s[1];
            // The cost of the tile walked out of counts, since the field is read backwards.
            int cost = item.cost + ((s[0] != 0 && s[1] != 0) ? 14 : 10);
            if (extra) cost += (*extra)[nx][ny];
            if (cost < field->dist[nx][ny]) {
                field->dist[nx][ny] = cost;
                heap.push({cost, nx * kTilesY + ny});
            }
        }
    }
}

bool routeNext(const App* app, const RouteField* field, int tx, int ty, int* nx, int* ny) {
    if (!inside(tx, ty)) return false;
    if (tx == field->goalX && ty == field->goalY) return false;
    int best = field->dist[tx][ty];
    bool found = false;
    for (const auto& s : kSteps) {
        if (!stepAllowed(app, tx, ty, s[0], s[1])) continue;
        const int d = field->dist[tx + s[0]][ty + s[1]];
        if (d < best) {
            best = d;
            *nx = tx + s[0];
            *ny = ty + s[1];
            found = true;
        }
    }
    return found;
}
