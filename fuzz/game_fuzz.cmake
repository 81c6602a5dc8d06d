# The game's readers that the fuzz targets reach: the high-score table is a
# module of the game, compiled into its target here with the same sanitizers.
if(TARGET hiscores_fuzz)
  target_sources(hiscores_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/game/HiScoreTable.cpp)
  target_include_directories(hiscores_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/game)
endif()
