# Read at the end of project() in the sanitizer build (the asan preset's
# CMAKE_PROJECT_INCLUDE): every target made after this links report_path.cpp,
# so that UndefinedBehaviorSanitizer's reports go where log_path says, and the
# planted faults of sanitizers/ are built.
add_library(sanitizer_report_path OBJECT ${CMAKE_CURRENT_LIST_DIR}/report_path.cpp)
# The front ends' modules take it too.
set_target_properties(sanitizer_report_path PROPERTIES POSITION_INDEPENDENT_CODE ON)
link_libraries(sanitizer_report_path)
set(KOLIKKARI_SANITIZED ON)
