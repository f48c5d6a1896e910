# Unity builds: the files of each library, test suite and program are compiled
# a batch at a time, as one translation unit, so the headers they share are
# parsed and their inline functions compiled once per batch instead of once
# per file. That halves a cold build; scripts/test asks for it, while builds
# made by hand keep one file per unit by default, for quick rebuilds.
#
# In a batch, anonymous namespaces and static names of the files meet: two
# files of a target that define the same such name cannot share a batch. Such
# a file is compiled alone when its path (from the repository root) is listed
# in TESK_UNITY_ALONE below; renaming one of the two names works as well.
option(TESK_UNITY_BUILD "Compile the files of each library, suite and program in batches" OFF)
set(TESK_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch in a unity build")

set(TESK_UNITY_ALONE
    compositor/Compositor.Geometry.cpp      # compositorLog
    compositor/PendingWindow.cpp            # textOf
    compositor/PostFxConversion.cpp         # textOf
    compositor/RawOutputApi.cpp             # fill
    platform/wayland/PointerEvents.cpp      # focused
    renderer/MeshUploadManager.cpp          # indexAlignment
    renderer/VulkanRenderer.Recovery.cpp    # Kind
    renderer/VulkanRenderer.Swapchain.cpp   # vulkanLog
    renderer/VulkanRenderer.SwapchainLifecycle.cpp  # Kind, retryable, vulkanLog
    scene/Circle.cpp                        # appendTriangle
    scene/WrappedLayout.cpp                 # tab, lineFeed, carriageReturn, space
    scripting/PromiseCreationStack.cpp      # textOf
    tests/app/GeometryApiTest.cpp           # inf, nan
    tests/app/PointTest.cpp                 # XY, xy, inf, nan
    tests/platform/OutputRemovalTest.cpp    # firstColour
    tests/platform/wayland/LayerSurfaceTest.cpp  # contains
    tests/platform/wayland/ScaleTest.cpp    # contains
    tests/renderer/gpu/FrameOutcomeTest.cpp # Kind, Stage
    tests/renderer/gpu/PresentationLifecycleTest.cpp  # Kind, Stage
    tests/scene/unit/TextTest.cpp           # built
    tests/scripting/TaskQueuesTest.cpp      # profiledCalls
    tests/scripting/TimersTest.cpp          # ArgumentError
    tests/support/wayland/TestCompositorLaunch.cpp)  # stopGraceMs

# Makes <name> a unity target when unity builds are on; called by the functions
# that add the project's targets, in the folder that adds the target.
function(tesk_unity_target name)
    if(NOT TESK_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON
                                             UNITY_BUILD_BATCH_SIZE ${TESK_UNITY_BATCH_SIZE})
    get_target_property(sources ${name} SOURCES)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        if(relative IN_LIST TESK_UNITY_ALONE)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
