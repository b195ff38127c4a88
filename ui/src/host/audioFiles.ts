// The audio files the player takes, known by the extension of their names:
// drop import keeps them, and the Ogg ones among them may need the host's
// decoding before the engine plays them. The desktop side keeps the same list
// (src/commands/audio_files.h), which its folder scan, command line and media
// addresses use; a test checks that the two agree.

/** The audio extensions, lower case, without the dot. */
export const AUDIO_EXTENSIONS: readonly string[] = ['mp3', 'wav', 'ogg', 'oga', 'm4a', 'aac', 'flac'];

/** The Ogg ones among them: they may hold Vorbis, which the engine may not play itself. */
export const OGG_EXTENSIONS: readonly string[] = ['ogg', 'oga'];

/** Whether `extension` (without the dot, in any case) is an audio extension. */
export function isAudioExtension(extension: string): boolean {
  return AUDIO_EXTENSIONS.includes(extension.toLowerCase());
}

/** Whether `extension` (without the dot, in any case) is an Ogg one. */
export function isOggExtension(extension: string): boolean {
  return OGG_EXTENSIONS.includes(extension.toLowerCase());
}
