// Navaids of one type near a place, without walking the type's whole index
// list: per type a grid of one-degree cells over latitude and longitude
// holds the positions of the type's index list (GetSubDatabasePtr). A grid is
// built at the first query after the database changed (the engine's
// generation count, the array, its length, the list or its length) and costs
// one pass over the list.
#pragma once
#include <cstdint>
#include <vector>

class NavPositionIndex {
public:
    // The index shared by the search window and the data exports.
    static NavPositionIndex& Shared();

    // Index-list positions of TYPE (1..14) whose records may lie within
    // latitudes LAT0..LAT1 and longitudes LON0..LON1 (degrees, included),
    // ascending: every record inside is among them, records outside may be
    // too. Records without a finite position are never returned.
    void Query(int type, double lat0, double lat1, double lon0, double lon1, std::vector<int32_t>& positions);

    // Forget every grid (after writing records through the database pointer).
    void Invalidate();

    static constexpr int kTypes = 14;

private:
    struct Grid {
        bool built = false;
        uint32_t generation = 0;
        const void* items = nullptr;
        int itemCount = 0;
        const int32_t* list = nullptr;
        int listCount = 0;
        std::vector<int32_t> cellStart;  // kCells + 1 offsets into cellPos
        std::vector<int32_t> cellPos;    // index-list positions by cell
    };
    static constexpr int kCols = 360, kRows = 180;
    static constexpr int kCells = kCols * kRows;

    Grid& grid(int type);
    static void build(Grid& g);

    Grid grids_[kTypes + 1];
};
