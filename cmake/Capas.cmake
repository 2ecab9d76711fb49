# The layers of src/: one static library per folder, each seeing and linking only the folders
# it declares (all of them below it) and the Qt modules it names.
#
#   kt_capa(<name> [CARPETA <folder>] [USA <layer>...] QT <module>...)
#
# Each library is compiled against an include root of its own, <build>/capas/<name>/, that
# holds a link to its folder and to every folder it reaches through USA; src/ itself is never
# on its include path. kt_capas_cerrar() then links each library once more as a shared check
# library with --no-undefined against the check libraries of the layers it uses and its Qt
# modules only, so a symbol taken from a layer above (or from an undeclared one) fails to link.
# kt_capas_sondas() adds the ctest that proves a wrong include fails to build.

# Precompiled headers: the Qt headers most files include, one list per Qt module; the layers
# share one header per set of modules they reach, and every test reuses one of its own.
# KT_PCH=OFF builds without them (each file then stands on its own includes).
option(KT_PCH "Precompile the Qt headers of each layer and of the tests" ON)
set(KT_PCH_Core <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo>
    <QHash> <QList> <QMap> <QRegularExpression> <QSet> <QString> <QStringList> <QVariant>
    <functional> <memory> <optional>)
set(KT_PCH_Sql <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(KT_PCH_Widgets <QApplication> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView> <QKeyEvent>
    <QLabel> <QLineEdit> <QPainter> <QPushButton> <QTableView> <QVBoxLayout> <QWidget>)
set(KT_PCH_PrintSupport "")
set(KT_PCH_Test <QtTest>)

# One precompiled header per set of Qt modules (Core; Core and Sql; with widgets): the first
# layer of a set builds it, the others reuse it, as they are compiled with the same options.
function(kt_pch_de_capa destino modulos)
  if(NOT KT_PCH)
    return()
  endif()
  if("Widgets" IN_LIST modulos OR "PrintSupport" IN_LIST modulos)
    set(_juego Sql Widgets)
  elseif("Sql" IN_LIST modulos)
    set(_juego Sql)
  else()
    set(_juego "")
  endif()
  string(JOIN "_" _clave Core ${_juego})
  get_property(_donante GLOBAL PROPERTY KT_PCH_DONANTE_${_clave})
  if(_donante)
    target_precompile_headers(${destino} REUSE_FROM ${_donante})
  else()
    kt_pch(${destino} "${_juego}")
    set_property(GLOBAL PROPERTY KT_PCH_DONANTE_${_clave} ${destino})
  endif()
endfunction()

function(kt_pch destino modulos)
  if(NOT KT_PCH)
    return()
  endif()
  set(_h ${KT_PCH_Core})
  foreach(m IN LISTS modulos)
    if(m STREQUAL "PrintSupport")
      list(APPEND _h ${KT_PCH_Widgets})
    endif()
    list(APPEND _h ${KT_PCH_${m}})
  endforeach()
  list(REMOVE_DUPLICATES _h)
  target_precompile_headers(${destino} PRIVATE ${_h})
endfunction()

# ccache caches files built with a precompiled header only when told to trust it.
if(KT_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$" AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES ";")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(KT_CAPAS "")
set(KT_RAIZ_CAPAS ${CMAKE_BINARY_DIR}/capas)

# The include root: one link per folder it may see, and nothing else.
function(_kt_raiz raiz carpetas)
  file(MAKE_DIRECTORY ${raiz})
  file(GLOB _viejas LIST_DIRECTORIES true ${raiz}/*)
  foreach(v IN LISTS _viejas)
    get_filename_component(_n ${v} NAME)
    if(NOT _n IN_LIST carpetas)
      file(REMOVE ${v})
    endif()
  endforeach()
  foreach(c IN LISTS carpetas)
    if(NOT IS_SYMLINK ${raiz}/${c})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${c} ${raiz}/${c} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# Whether any of the files declares a QObject, a gadget or a meta-object namespace: only then
# does a target run moc.
function(_kt_necesita_moc salida)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.(h|cpp)$")
      file(STRINGS ${f} _marcas REGEX "Q_(OBJECT|GADGET|NAMESPACE)")
      if(_marcas)
        set(${salida} ON PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${salida} OFF PARENT_SCOPE)
endfunction()

macro(kt_moc_si_hace_falta destino)
  get_target_property(_kt_fuentes ${destino} SOURCES)
  _kt_necesita_moc(_kt_moc ${_kt_fuentes})
  set_target_properties(${destino} PROPERTIES AUTOMOC ${_kt_moc})
endmacro()

function(kt_capa nombre)
  cmake_parse_arguments(A "" "CARPETA" "USA;QT" ${ARGN})
  set(carpeta ${nombre})
  if(A_CARPETA)
    set(carpeta ${A_CARPETA})
  endif()
  set(alcance ${carpeta})
  set(qt ${A_QT})
  foreach(u IN LISTS A_USA)
    if(NOT TARGET kt_${u})
      message(FATAL_ERROR "kt_${nombre} uses ${u}, which is not a layer before it")
    endif()
    get_property(_a GLOBAL PROPERTY KT_ALCANCE_${u})
    get_property(_q GLOBAL PROPERTY KT_QT_${u})
    list(APPEND alcance ${_a})
    list(APPEND qt ${_q})
  endforeach()
  list(REMOVE_DUPLICATES alcance)
  list(REMOVE_DUPLICATES qt)
  set_property(GLOBAL PROPERTY KT_ALCANCE_${nombre} ${alcance})
  set_property(GLOBAL PROPERTY KT_QT_${nombre} ${qt})
  set_property(GLOBAL PROPERTY KT_CARPETA_${nombre} ${carpeta})
  set_property(GLOBAL PROPERTY KT_CAPA_DE_${carpeta} ${nombre})
  set_property(GLOBAL PROPERTY KT_USA_${nombre} ${A_USA})

  set(raiz ${KT_RAIZ_CAPAS}/${nombre})
  _kt_raiz(${raiz} "${alcance}")

  set(dir ${CMAKE_SOURCE_DIR}/src/${carpeta})
  file(GLOB_RECURSE fuentes CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER fuentes EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER fuentes EXCLUDE REGEX "/tools/")
  add_library(kt_${nombre} STATIC ${fuentes})
  target_include_directories(kt_${nombre} PRIVATE ${raiz})
  set_target_properties(kt_${nombre} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(modulos "")
  foreach(m IN LISTS A_QT)
    list(APPEND modulos Qt6::${m})
  endforeach()
  list(TRANSFORM A_USA PREPEND kt_)
  target_link_libraries(kt_${nombre} PUBLIC ${A_USA} ${modulos})
  kt_moc_si_hace_falta(kt_${nombre})
  kt_pch_de_capa(kt_${nombre} "${qt}")
  set(KT_CAPAS ${KT_CAPAS} kt_${nombre} PARENT_SCOPE)
endfunction()

# A program of a folder's tools/: it sees and links what the folder's library does.
function(kt_uso_de_carpeta destino carpeta)
  get_property(nombre GLOBAL PROPERTY KT_CAPA_DE_${carpeta})
  if(NOT nombre)
    message(FATAL_ERROR "${destino}: src/${carpeta} is no layer")
  endif()
  target_include_directories(${destino} PRIVATE ${KT_RAIZ_CAPAS}/${nombre})
  target_link_libraries(${destino} PRIVATE kt_${nombre})
  kt_moc_si_hace_falta(${destino})
endfunction()

# The link check: each layer as a shared library that must resolve every symbol it uses from
# the layers it declares, its Qt modules and its outside libraries. Not with the sanitizers,
# whose runtime only the programs carry.
function(kt_capas_cerrar)
  if(KT_FUZZ)
    return()
  endif()
  foreach(l IN LISTS KT_CAPAS)
    get_target_property(_deps ${l} INTERFACE_LINK_LIBRARIES)
    set(_enlace "")
    foreach(d IN LISTS _deps)
      if(d IN_LIST KT_CAPAS)
        list(APPEND _enlace ${d}_enlace)
      else()
        list(APPEND _enlace ${d})
      endif()
    endforeach()
    add_library(${l}_enlace SHARED $<TARGET_OBJECTS:${l}>)
    target_link_libraries(${l}_enlace PUBLIC ${_enlace})
    target_link_options(${l}_enlace PRIVATE -Wl,--no-undefined)
    set_target_properties(${l}_enlace PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/capas-comprobacion
                                                 LINKER_LANGUAGE CXX)
  endforeach()
endfunction()

# The ctest that proves the include roots hold: each layer compiles, in its own root, an
# include of a folder it may not see (a header of the highest such layer) and must fail
# for that include; a layer without widgets must fail to find <QWidget> as well.
function(kt_capas_sondas)
  set(_sondas "")
  set(_dir ${CMAKE_BINARY_DIR}/capas-comprobacion)
  file(MAKE_DIRECTORY ${_dir})
  set(_inverso ${KT_CAPAS})
  list(REVERSE _inverso)
  foreach(l IN LISTS KT_CAPAS)
    string(REGEX REPLACE "^kt_" "" n ${l})
    get_property(_alcance GLOBAL PROPERTY KT_ALCANCE_${n})
    get_property(_qt GLOBAL PROPERTY KT_QT_${n})
    set(_ajena "")
    foreach(o IN LISTS _inverso)
      string(REGEX REPLACE "^kt_" "" m ${o})
      get_property(_c GLOBAL PROPERTY KT_CARPETA_${m})
      if(NOT _c IN_LIST _alcance)
        set(_ajena ${_c})
        break()
      endif()
    endforeach()
    set(_casos "")
    if(_ajena)
      file(GLOB_RECURSE _hs RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/${_ajena}/*.h)
      list(SORT _hs)
      list(GET _hs 0 _h)
      list(APPEND _casos "arriba|${_h}")
    endif()
    if(NOT "Widgets" IN_LIST _qt AND NOT "PrintSupport" IN_LIST _qt)
      list(APPEND _casos "widgets|QWidget")
    endif()
    foreach(caso IN LISTS _casos)
      string(REPLACE "|" ";" caso ${caso})
      list(GET caso 0 _tipo)
      list(GET caso 1 _h)
      set(_fuente ${_dir}/${n}_${_tipo}.cpp)
      if(_tipo STREQUAL "widgets")
        set(_texto "#include <${_h}>\n")
      else()
        set(_texto "#include \"${_h}\"\n")
      endif()
      file(CONFIGURE OUTPUT ${_fuente} CONTENT "${_texto}")
      set(_t kt_sonda_${n}_${_tipo})
      add_library(${_t} OBJECT EXCLUDE_FROM_ALL ${_fuente})
      # The layer's include root and its Qt modules, not the layer itself: a probe builds
      # nothing else.
      set(_qtm "")
      foreach(m IN LISTS _qt)
        list(APPEND _qtm Qt6::${m})
      endforeach()
      target_include_directories(${_t} PRIVATE ${KT_RAIZ_CAPAS}/${n})
      target_link_libraries(${_t} PRIVATE ${_qtm})
      list(APPEND _sondas "${_t}|${_h}")
    endforeach()
  endforeach()
  add_test(NAME capas_include_ajeno_falla
           COMMAND ${CMAKE_COMMAND} -DARBOL=${CMAKE_BINARY_DIR} "-DSONDAS=${_sondas}"
                   -P ${CMAKE_SOURCE_DIR}/cmake/Sondas.cmake)
  set_tests_properties(capas_include_ajeno_falla PROPERTIES TIMEOUT 600)
endfunction()
