# The chapter-look frame and start-up bench. Kept in its own file so that chapter_compare.sh can
# add the very same bench to an older tree of the game and time both builds alike.
sl_add_bench(chapter SOURCES chapter_bench.cpp LIBS sl_app sl_render)
# The start-up benchmark runs the program itself.
target_compile_definitions(sl_bench_chapter PRIVATE SL_SHIFTLIGHT_PROGRAM="$<TARGET_FILE:shiftlight>")
add_dependencies(sl_bench_chapter shiftlight shiftlight-play)
