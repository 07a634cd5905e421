// Video files of the machine's frames and sound: H.264 and AAC in MP4 (or Matroska), or
// VP9 and Vorbis in WebM, through FFmpeg's libraries. Every 20 ms frame carries exactly
// its 882 samples, so picture and sound never drift; the picture is the 4:3 one shown,
// each pixel a whole number of pixels wide and high so that text stays sharp.
#pragma once

#include <string>

enum class VideoError {
    None,
    Kind,     // the name's extension is no video file kind made here
    Encoder,  // the encoders could not be set up
    Write,    // the file could not be written (reported by the atomic writer)
};

// Starts recording every frame the machine runs into `path` (through the atomic writer;
// the file appears when the recording stops). A recording already running is stopped.
VideoError video_start(const std::string& path);
// The file finished and put in place; false when it could not be.
bool video_stop();
bool video_running();
// The frames recorded so far.
long video_frames();
// A line for the log and the runner.
std::string video_error_text(VideoError error, const std::string& path);
