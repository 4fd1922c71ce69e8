"""The build's own steps beside the formats' writers: the distributor's
settings checked at configure time (settings), the resource compiler run from
any folder (windres) and the installer's signature (sign_installer)."""
