# Norva's version is set once, in project(); the files that must repeat it (package.json for the
# page's tools, the metainfo's newest release for software centres) are held to it here, at
# configure time, so a release cannot ship with two versions.
function(norva_check_identity source_dir version)
  file(READ "${source_dir}/package.json" package)
  string(JSON package_version GET "${package}" version)
  if(NOT package_version STREQUAL version)
    message(FATAL_ERROR "package.json has version ${package_version}; the project is ${version}")
  endif()
  file(GLOB metainfo "${source_dir}/host/packaging/*.metainfo.xml")
  file(READ "${metainfo}" releases)
  # The newest release comes first.
  if(NOT releases MATCHES "<release version=\"([^\"]+)\"")
    message(FATAL_ERROR "${metainfo} lists no release")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "${metainfo}'s newest release is ${CMAKE_MATCH_1}; the project is ${version}")
  endif()
endfunction()
