// The live radio stations, in display order. Their addresses live in
// stations.json and nowhere else: the page's content-security policy lets the
// page connect to the HLS stations' origins only, and a test keeps the two in
// step (contentSecurity.test.ts).
import data from './stations.json';

export interface Station {
  id: string;
  /** Hebrew display name; the English one belongs to the view. */
  name: string;
  /** Broadcast frequencies or the kind of web radio. */
  frequency: string;
  /** Hebrew description; the English one belongs to the view. */
  description: string;
  /** The stream's address: a plain audio stream, or an HLS playlist (`.m3u8`). */
  url: string;
}

export const STATIONS: readonly Station[] = data;
