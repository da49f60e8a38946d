// A profile photo as the service keeps it: the chosen image's centre square at 320 × 320, as a JPEG small enough.
export const PHOTO_SIZE = 320;
export const PHOTO_MAX_BYTES = 200_000;
export const PHOTO_QUALITIES = [0.86, 0.72, 0.6] as const;
export const PHOTO_TYPES = ["image/jpeg", "image/png", "image/webp"] as const;

/** The bytes a base64 data URL holds. */
export function dataUrlBytes(dataUrl: string): number {
  const base64 = dataUrl.slice(dataUrl.indexOf(",") + 1);
  const padding = base64.endsWith("==") ? 2 : base64.endsWith("=") ? 1 : 0;
  return Math.floor((base64.length * 3) / 4) - padding;
}

/** The first encoding, from the best quality down, that fits; null when none does. */
export async function smallEnough(encode: (quality: number) => Promise<string>): Promise<string | null> {
  for (const quality of PHOTO_QUALITIES) {
    const dataUrl = await encode(quality);
    if (dataUrlBytes(dataUrl) <= PHOTO_MAX_BYTES) return dataUrl;
  }
  return null;
}

/** The square in the middle of an image of the given size. */
export function centreSquare(width: number, height: number): { x: number; y: number; side: number } {
  const side = Math.min(width, height);
  return { x: (width - side) / 2, y: (height - side) / 2, side };
}

/** The photo to send for a chosen file, or null when it is not an image we take or cannot be made small enough. */
export async function photoFromFile(file: File): Promise<string | null> {
  if (!(PHOTO_TYPES as readonly string[]).includes(file.type)) return null;
  const image = await createImageBitmap(file);
  const canvas = document.createElement("canvas");
  canvas.width = PHOTO_SIZE;
  canvas.height = PHOTO_SIZE;
  const context = canvas.getContext("2d");
  if (!context) return null;
  const { x, y, side } = centreSquare(image.width, image.height);
  context.drawImage(image, x, y, side, side, 0, 0, PHOTO_SIZE, PHOTO_SIZE);
  image.close();
  return smallEnough(async (quality) => canvas.toDataURL("image/jpeg", quality));
}
