mkfifo pipe.s19
# A writer that never stops; it ends by itself if the reader never comes.
timeout 20 yes S1050100AABB94 > pipe.s19 2>/dev/null &
