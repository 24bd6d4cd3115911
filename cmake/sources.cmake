# The program's sources, layer by layer, listed by name. The program's build
# (CMakeLists.txt) and the fuzz build (tests/fuzz/CMakeLists.txt) both take
# their lists from here, so a new file is added in one place and lands in the
# layer it is listed in, whatever its name.
#
# A layer may use the layers listed above it and never one below:
#   state   the chat state record, the control models, the main window's
#           layout table, bounded and wrapped text, and the interfaces to
#           the machine (platform/host.h)
#   logic   the chat itself: analysis, search, answer, memory, and the
#           toolkit-free part of the shell (session, areas, transcript)
#   posix   the drive and file layer over POSIX (beside logic: neither uses the other)
#   qt      the windows and the Qt platform files
# Beside them, the document reader (extract/): a program of its own that
# shares with the drive layer only the protocol of the socket between them.
# Headers are listed with their layer too, so that each layer reads whole.
get_filename_component(PARLIVO_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# What passes between the drive layer and the document reader (extract/):
# the one file both sides build in, a library of its own below the logic and
# the POSIX layer.
set(PARLIVO_DOCUMENT_PROTOCOL_SOURCES
  extract/document_protocol.cpp extract/document_protocol.h)

set(PARLIVO_STATE_SOURCES
  platform/host.h
  shell/answer_notes.h
  shell/ascii_case.h
  shell/bounded_text.h
  shell/chat_state.cpp shell/chat_state.h
  shell/controls.cpp shell/controls.h
  shell/form1_layout.h
  shell/text_origin.h
  shell/wrapped_text.cpp shell/wrapped_text.h)

set(PARLIVO_LOGIC_SOURCES
  analysis/keywords.cpp analysis/keywords.h
  analysis/query_engine.cpp analysis/query_engine.h
  analysis/text_helpers.cpp analysis/text_helpers.h
  analysis/today_keywords.cpp analysis/today_keywords.h
  analysis/today_stop_words.cpp analysis/today_stop_words.h
  analysis/today_words.cpp analysis/today_words.h
  analysis/unicode_text.cpp analysis/unicode_text.h
  analysis/transmit.cpp analysis/transmit.h
  answer/answer_origin.cpp answer/answer_origin.h
  answer/composer.cpp answer/composer.h
  answer/today_answer.cpp answer/today_answer.h
  memory/jettison.cpp memory/jettison.h
  memory/keyword_index.cpp memory/keyword_index.h
  search/document_text.cpp search/document_text.h
  search/file_scanner.cpp search/file_scanner.h
  search/markdown_text.cpp search/markdown_text.h
  search/picture_timer.cpp search/picture_timer.h
  search/pictures.cpp search/pictures.h
  search/read_ahead.cpp search/read_ahead.h
  search/source_lines.cpp search/source_lines.h
  search/term_search.cpp search/term_search.h
  search/text_loader.cpp search/text_loader.h
  search/today_match.cpp search/today_match.h
  search/today_text_loader.cpp search/today_text_loader.h
  search/walker.cpp search/walker.h
  shell/accelerators.cpp shell/accelerators.h
  shell/answer_menu.cpp shell/answer_menu.h
  shell/areas.cpp shell/areas.h
  shell/print_last_chat.cpp shell/print_last_chat.h
  shell/round_pause.cpp shell/round_pause.h
  shell/session.cpp shell/session.h
  shell/slider_keys.cpp shell/slider_keys.h
  shell/text_rule.cpp shell/text_rule.h
  shell/transcript.cpp shell/transcript.h
  shell/utf8_names.cpp shell/utf8_names.h)

set(PARLIVO_POSIX_SOURCES
  platform/clock_random.cpp platform/clock_random.h
  platform/dos_wildcard.cpp platform/dos_wildcard.h
  platform/drive_discovery.cpp platform/drive_discovery.h
  platform/posix_ahead_document.cpp platform/posix_ahead_document.h
  platform/posix_ahead_file.cpp platform/posix_ahead_file.h
  platform/posix_ahead_step.cpp platform/posix_ahead_step.h
  platform/posix_reader_folder.cpp platform/posix_reader_folder.h
  platform/posix_ahead_times.cpp platform/posix_ahead_times.h
  platform/posix_case_blind_names.cpp platform/posix_case_blind_names.h
  platform/posix_document_cache.cpp platform/posix_document_cache.h
  platform/posix_document_readers.cpp platform/posix_document_readers.h
  platform/posix_document_reading.cpp platform/posix_document_reading.h
  platform/posix_drive_files.cpp platform/posix_drive_files.h
  platform/posix_drive_ahead.cpp
  platform/posix_drive_root.cpp platform/posix_drive_root.h
  platform/posix_folder_listing.cpp platform/posix_folder_listing.h
  platform/posix_host_paths.h
  platform/posix_listing_trail.cpp platform/posix_listing_trail.h
  platform/posix_path_resolution.cpp platform/posix_path_resolution.h
  platform/posix_program_files.cpp platform/posix_program_files.h
  platform/posix_read.cpp platform/posix_read.h
  platform/posix_read_ahead.cpp platform/posix_read_ahead.h
  platform/posix_ahead_plan.cpp
  platform/posix_ahead_early.cpp
  platform/posix_ahead_takes.cpp platform/posix_ahead_spin.h)

set(PARLIVO_QT_SOURCES
  platform/qt_accelerators.cpp platform/qt_accelerators.h
  platform/qt_accessibility.cpp platform/qt_accessibility.h
  platform/qt_answer_menu.cpp platform/qt_answer_menu.h
  platform/qt_contrast_style.cpp platform/qt_contrast_style.h
  platform/qt_control_binders.cpp platform/qt_control_binders.h
  platform/qt_desktop.cpp platform/qt_desktop.h
  platform/qt_dialogs.cpp platform/qt_dialogs.h
  platform/qt_event_pump.cpp platform/qt_event_pump.h
  platform/qt_focus_ring.cpp platform/qt_focus_ring.h
  platform/qt_fonts.cpp platform/qt_fonts.h
  platform/qt_names.cpp platform/qt_names.h
  platform/qt_paced_label.cpp platform/qt_paced_label.h
  platform/qt_picture_loader.cpp platform/qt_picture_loader.h
  platform/qt_printer_output.cpp platform/qt_printer_output.h
  platform/qt_program_icon.cpp platform/qt_program_icon.h
  platform/qt_settings.cpp platform/qt_settings.h
  platform/settings_lines.cpp platform/settings_lines.h
  platform/qt_slider_keys.cpp platform/qt_slider_keys.h
  shell/chat_so_far_window.cpp shell/chat_so_far_window.h
  shell/help_window.cpp shell/help_window.h
  shell/main_window.cpp shell/main_window.h
  shell/main_window_banner.cpp shell/main_window_banner.h
  shell/main_window_connects.cpp
  shell/main_window_controls.cpp)

# The program's start: it makes the machine's parts and the windows.
set(PARLIVO_MAIN_SOURCES shell/main.cpp)


# The document reader's formats and line building, from bytes to text.
set(PARLIVO_EXTRACT_SOURCES
  extract/document_bytes.cpp extract/document_bytes.h
  extract/docx_reader.cpp
  extract/epub_reader.cpp
  extract/extraction.h
  extract/html_reader.cpp
  extract/html_text.cpp extract/html_text.h
  extract/odt_reader.cpp
  extract/pdf_lines.cpp extract/pdf_lines.h
  extract/pdf_reader.cpp
  extract/read_document.cpp
  extract/text_builder.cpp extract/text_builder.h
  extract/xml_stream.cpp extract/xml_stream.h
  extract/zip_archive.cpp extract/zip_archive.h)

# Its confinement, and its start and loop.
set(PARLIVO_CONFINEMENT_SOURCES
  extract/confinement.cpp extract/confinement.h)
set(PARLIVO_EXTRACT_MAIN_SOURCES
  extract/main.cpp
  extract/request_loop.cpp extract/request_loop.h)

foreach(list STATE LOGIC POSIX QT MAIN DOCUMENT_PROTOCOL EXTRACT CONFINEMENT EXTRACT_MAIN)
  list(TRANSFORM PARLIVO_${list}_SOURCES PREPEND "${PARLIVO_ROOT}/")
endforeach()
