// Where the work of a flush lies, row by row, so that the next flush over the same rows is
// cut into bands of equal work instead of equal height: a frame draws much what the frame
// before it drew, and a mesh in the middle of the screen makes the middle rows cost many
// times the top and bottom ones.
#pragma once

#include <vector>

namespace d3d9impl {

class BandCosts {
public:
    // The first rows of threads × perShare bands over `rows` rows starting at `top` (counted
    // from top), then `rows`: each thread's share holds an equal part of the estimated work
    // (see Workers: thread t owns bands [t·perShare, (t + 1)·perShare)), cut into bands that
    // shrink toward its end in the proportions perShare, perShare - 1, ..., 1, so that a
    // thread through with its own share takes small bands from the end of another's and both
    // finish close together. Rows of equal cost while nothing is known of these rows.
    void Cut(int top, int rows, int threads, int perShare, std::vector<int>* tops);
    // How long band `band` of the last Cut took to draw (seconds); each band once, from
    // whichever thread drew it.
    void Took(int band, double seconds) { m_Seconds[band] = seconds; }
    // Folds the bands' times into the estimate for the next Cut.
    void Learn(const std::vector<int>& tops);

private:
    int m_Top = 0;
    std::vector<double> m_RowCost;  // per row from m_Top; empty while nothing is known
    std::vector<double> m_Seconds;  // per band of the last Cut
    std::vector<double> m_Prefix;   // the cost of the rows before each row
};

}  // namespace d3d9impl
