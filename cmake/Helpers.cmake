# Adds every folder below the current one that has a CMakeLists.txt.
function(dax_add_subdirectories)
    file(GLOB lists CONFIGURE_DEPENDS */CMakeLists.txt)
    foreach(list IN LISTS lists)
        get_filename_component(folder ${list} DIRECTORY)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# Adds the current folder's sources to a target.
function(dax_add_folder target)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
    target_sources(${target} PRIVATE ${sources})
endfunction()

# Makes the program FOLDER_tests of the current folder's sources. CTest runs each test in a process
# of its own, because the module loads once.
function(dax_add_tests)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    add_executable(${folder}_tests)
    dax_add_folder(${folder}_tests)
    target_link_libraries(${folder}_tests PRIVATE dax_test_support dax_driver dax_sim)
    gtest_discover_tests(${folder}_tests
        TEST_PREFIX ${folder}/ NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
endfunction()
