// The computer players' own route search over the arena's tiles: a distance
// field toward one goal tile, from which a walker takes the next tile to head
// for. Its tables are its own (never the zombies' path finder's), so thinking
// changes nothing the rules read.
#pragma once

#include "app.h"

struct RouteField {
    int dist[kTilesX][kTilesY];  // cost to the goal; kRouteUnreachable where none
    int goalX;
    int goalY;
};

constexpr int kRouteUnreachable = 1 << 29;

// Extra cost of entering each tile (0 = plain ground), on top of 10 straight
// and 14 diagonal; a tile the arena blocks is never entered.
using RouteCosts = int[kTilesX][kTilesY];

// Fills *field with the cost from every tile to (goalX, goalY) over the
// arena's static obstacles, with the extra costs given (may be null). A
// diagonal step needs both tiles beside it open, as a body's slide does.
void routeFill(const App* app, const RouteCosts* extra, int goalX, int goalY, RouteField* field);

// The neighbour of (tx, ty) that leads on toward the goal, or false when
// (tx, ty) is the goal or has no way there.
bool routeNext(const App* app, const RouteField* field, int tx, int ty, int* nx, int* ny);
