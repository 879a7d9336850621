mkfifo pipe.s19
# A writer that never stops; it ends by itself if the reader never comes,
# or comes and goes before the writer's open, which then waits for another:
# the open too is under the timeout, and the writer holds none of the
# case's output, for which the test runner waits.
timeout 20 sh -c 'exec yes S1050100AABB94 > pipe.s19' > /dev/null 2>&1 &
