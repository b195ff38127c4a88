// The generated cover for a track without a picture: a dark two-hue gradient
// picked from the first character of its name.

/** CSS background for a track name, or undefined for an empty name. */
export function generatedCover(name: string): string | undefined {
  if (!name) return undefined;
  const code = name.charCodeAt(0);
  const h1 = (code * 37) % 360;
  const h2 = (code * 37 + 60) % 360;
  return `linear-gradient(135deg, hsl(${h1}, 40%, 18%) 0%, hsl(${h2}, 30%, 10%) 100%)`;
}
