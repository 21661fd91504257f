<?xml version="1.0" encoding="UTF-8"?>
<!-- The queue report as a page, for browsers that still apply stylesheets. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/VelquarionReport">
<html>
<head><title>Velquarion queue report</title><link rel="stylesheet" href="/velquarion.css"/></head>
<body>
<h1>Queue report</h1>
<table>
<tr><th>File</th><th>Type</th><th>Duration</th><th>Size (KB)</th><th>Done</th></tr>
<xsl:for-each select="item">
<tr>
<td><xsl:value-of select="path"/></td>
<td><xsl:value-of select="type"/></td>
<td><xsl:value-of select="duration"/></td>
<td><xsl:value-of select="size"/></td>
<td><xsl:choose><xsl:when test="done = 1">yes</xsl:when><xsl:otherwise>no</xsl:otherwise></xsl:choose></td>
</tr>
</xsl:for-each>
</table>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
