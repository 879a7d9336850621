// A call into the C++ library, as a use of <algorithm> makes one (the header
// itself is out of reach under -nostdinc++).
namespace std {
void sort_counts(int *first, int *last);
}

void SortCounts(int *counts, int n);
void SortCounts(int *counts, int n) { std::sort_counts(counts, counts + n); }
