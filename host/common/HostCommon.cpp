// The shared host layer's sources go beside this file.
